/*
 * Tests the settings passport. ToFile and FromFile turn a TPassport (model, address, save time,
 * calibration flag and the raw fields the unit sends) into the JSON file and back, checking it
 * against the model table from ModelOf and naming any fault in Russian and English. PlanWrite
 * turns a passport into write requests through each model's encoders and checks. TJob drives save,
 * compare and write as Request/Answer steps, ending in a passport, a list of differences or an
 * outcome per setting.
 */
#include "devices/Passport.h"
#include "support/Frames.h"

#include <gtest/gtest.h>

namespace {

using devices::TDeviceKind;
using passport::TOutcome;

// The file of a "Сельта" as the program writes it, and as the manual page shows it.
const char* const SeltaFile = R"({
  "passport": "zorvex-settings",
  "format": 1,
  "model": "SLT",
  "model_name": "Сельта",
  "address": "001",
  "saved": "2026-05-14T10:22:03+03:00",
  "settings": [
    {"key": "ch1_sensor", "value": "0-5 мА", "caption": "Тип датчика 1", "unit": ""},
    {"key": "ch1_limit", "value": 1.60, "caption": "Предел 1", "unit": "МПа"},
    {"key": "ch1_maximum", "value": 400, "caption": "Максимум, код 1", "unit": ""},
    {"key": "ch1_minimum", "value": 50, "caption": "Минимум, код 1", "unit": ""},
    {"key": "ch2_sensor", "value": "4-20 мА", "caption": "Тип датчика 2", "unit": ""},
    {"key": "ch2_limit", "value": 1.00, "caption": "Предел 2", "unit": "МПа"},
    {"key": "ch2_maximum", "value": 480, "caption": "Максимум, код 2", "unit": ""},
    {"key": "ch2_minimum", "value": 200, "caption": "Минимум, код 2", "unit": ""},
    {"key": "alarm_mode", "value": "Нормально выключен", "caption": "Сигнал аварии", "unit": ""}
  ]
}
)";

// Values are raw fields, which the file shows converted: "160" for ch1_limit becomes 1.60, "050"
// becomes 50 and choice "0" becomes "0-5 мА". The 3 h offset gives "+03:00".
passport::TPassport SeltaPassport()
{
    return {TDeviceKind::Selta, "001", QDateTime(QDate(2026, 5, 14), QTime(10, 22, 3), Qt::OffsetFromUTC, 3 * 3600),
            QString(),          false, {"0", "160", "400", "050", "1", "100", "480", "200", "0"}};
}

// The answer of a "Сельта" to its settings read, as the unit above holds them
// but for the given minimum of channel 2.
QByteArray SeltaSettingsAnswer(const QByteArray& min2 = "200")
{
    return WithSum("~001u0160400050110048"
                   "0" +
                   min2 + "0");
}

TEST(PassportTest, FileIsWrittenAsTheManualShowsItAndReadBackWhole)
{
    // Byte-exact output against the text above, then a read restoring kind, address, time and
    // values.
    EXPECT_EQ(QString::fromUtf8(passport::ToFile(SeltaPassport())), QString::fromUtf8(SeltaFile));
    const passport::TFileRead read = passport::FromFile(SeltaFile);
    ASSERT_TRUE(read.Passport) << read.Error.Ru.toStdString();
    EXPECT_EQ(read.Passport->Kind, TDeviceKind::Selta);
    EXPECT_EQ(read.Passport->Address, "001");
    EXPECT_EQ(read.Passport->Saved, SeltaPassport().Saved);
    EXPECT_EQ(read.Passport->Values, SeltaPassport().Values);
}

// Every model that reads settings names each once; the one that reads none says so.
TEST(PassportTest, ModelsDescribeEverySettingTheirPagesRead)
{
    struct Row {
        TDeviceKind Kind;
        int Settings;
        int Calibration;
        int Reads;
    };
    const Row rows[] = {
        {TDeviceKind::Olvin3M, 23, 0, 2},
        {TDeviceKind::Selta, 9, 0, 1},
        {TDeviceKind::Torvis, 8 * 6 + 8 + 16, 16, 1 + 8 + 1 + 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(devices::KindListName(row.Kind).toStdString());
        const passport::TModel* m = passport::ModelOf(row.Kind);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(int(m->Settings.size()), row.Settings);
        EXPECT_EQ(std::count_if(m->Settings.begin(), m->Settings.end(), [](auto& s) { return s.Calibration; }),
                  row.Calibration);
        EXPECT_EQ(int(m->Reads.size()), row.Reads);
        QSet<QString> keys;
        for (const passport::TSetting& s : m->Settings) {
            EXPECT_FALSE(keys.contains(s.Key)) << s.Key.toStdString();
            keys.insert(s.Key);
            EXPECT_FALSE(s.Caption.isEmpty()) << s.Key.toStdString();
        }
    }
    // Olvin4 has no model table; NoSettingsText is the message shown instead.
    EXPECT_EQ(passport::ModelOf(TDeviceKind::Olvin4), nullptr);
    EXPECT_EQ(passport::NoSettingsText(TDeviceKind::Olvin4).Ru,
              QStringLiteral("у модели «Ольвин 4э» нет уставок: её панель их не читает"));
    const passport::TModel& ov3 = *passport::ModelOf(TDeviceKind::Olvin3M);
    // Index 21 is the OV3 line speed, the one setting a write skips.
    EXPECT_FALSE(ov3.Settings[21].Writable); // the line speed
    EXPECT_EQ(ov3.Settings[0].Unit, QStringLiteral("A."));
    EXPECT_EQ(ov3.Settings[7].Decimals, 2);
}

// A malformed or hostile file is refused with what is wrong, and nothing of it is kept.
TEST(PassportTest, BadFilesAreRefusedNamingWhatIsWrong)
{
    const QByteArray good = SeltaFile;
    // A copy of the good file with one text replaced, so each row breaks it in one place.
    auto with = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    // 5000 nested arrays, which the parser gives up on at character 1025. huge holds 3 << 20 bytes
    // of 'a', over the 256 KB cap.
    QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    QByteArray huge = "{\"passport\": \"zorvex-settings\", \"x\": \"" + QByteArray(3 << 20, 'a') + "\"}";
    struct Row {
        QByteArray File;
        QString Error;
    };
    // Of note: 1e308 and -0.01 fall outside 0..9,99 just as 10.00 does; 1.605 has three decimals
    // where ch1_limit allows 2; [[[1.60]]] is no number; dropping alarm_mode also drops the comma
    // before "]", so the JSON stays valid and only the missing setting is at fault.
    const Row rows[] = {
        {"", "файл не в формате JSON: ошибка разбора (illegal value), символ 0"},
        {deep, "файл не в формате JSON: слишком глубокая вложенность, символ 1025"},
        {huge, "файл больше 256 КБ: это не паспорт уставок"},
        {"[1, 2]", "это не паспорт уставок: нет поля \"passport\": \"zorvex-settings\""},
        {with("\"format\": 1", "\"format\": \"1\""), "формат паспорта \"format\" должен быть 1"},
        {with("\"SLT\"", "\"OV4\""), "у модели «Ольвин 4э» нет уставок: её панель их не читает"},
        {with("\"SLT\"", "7"), "поле \"model\" должно быть кодом модели: OV3, SLT или TRV"},
        {with("\"address\": \"001\"", "\"address\": 1"),
         "поле \"address\" должно быть номером из трёх цифр, например \"001\""},
        {with("2026-05-14T", "вчера "),
         "поле \"saved\" должно быть датой и временем, например \"2026-05-14T10:22:03\""},
        {with("\"settings\": [", "\"settings\": {\"a\": [") + "}",
         "поле \"settings\" должно быть списком уставок [ … ]"},
        {with("{\"key\": \"ch1_sensor\"", "[{\"key\": \"ch1_sensor\"")
             .replace("\"unit\": \"\"},\n    {\"key\": \"ch1_limit\"",
                      "\"unit\": \"\"}],\n    {\"key\": \"ch1_limit\""),
         "settings[0]: ожидается объект с полями \"key\" и \"value\""},
        {with("\"caption\": \"Предел 1\"", "\"caption\": 1"), "settings[1]: поле \"caption\" должно быть текстом"},
        {with("ch1_limit", "ch9_limit"), "у модели «Сельта» нет уставки \"ch9_limit\""},
        {with("ch2_limit", "ch1_limit"), "уставка «Предел 1» (ch1_limit): указана дважды"},
        {with("\"value\": 400,", "\"max\": 400,"), "уставка «Максимум, код 1» (ch1_maximum): нет поля \"value\""},
        {with("\"value\": 400", "\"value\": \"400\""), "уставка «Максимум, код 1» (ch1_maximum): ожидается число"},
        {with("\"value\": 1.60", "\"value\": 10.00"),
         "уставка «Предел 1» (ch1_limit): число вне пределов от 0 до 9,99"},
        {with("\"value\": 1.60", "\"value\": -0.01"),
         "уставка «Предел 1» (ch1_limit): число вне пределов от 0 до 9,99"},
        {with("\"value\": 1.60", "\"value\": 1e308"),
         "уставка «Предел 1» (ch1_limit): число вне пределов от 0 до 9,99"},
        {with("\"value\": 1.60", "\"value\": 1.605"),
         "уставка «Предел 1» (ch1_limit): у числа больше 2 знаков после запятой"},
        {with("\"value\": 1.60", "\"value\": [[[1.60]]]"), "уставка «Предел 1» (ch1_limit): ожидается число"},
        {with("0-5 мА", "0-10 мА"), "уставка «Тип датчика 1» (ch1_sensor): ожидается одно из: «0-5 мА», «4-20 мА»"},
        {with("    {\"key\": \"alarm_mode\", \"value\": \"Нормально выключен\", \"caption\": \"Сигнал аварии\", "
              "\"unit\": \"\"}\n",
              "")
             .replace("\"unit\": \"\"},\n  ]", "\"unit\": \"\"}\n  ]"),
         "уставка «Сигнал аварии» (alarm_mode): её нет в файле"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.File.left(300).toStdString());
        const passport::TFileRead read = passport::FromFile(row.File);
        // A refused file yields no passport, and each row also carries an English text.
        EXPECT_FALSE(read.Passport);
        EXPECT_EQ(read.Error.Ru.toStdString(), row.Error.toStdString());
        EXPECT_FALSE(read.Error.En.isEmpty());
    }
}

// Levels and calibration of a "ТОРВИС": a level too long and half the
// calibration are refused; all or none of the calibration is read.
TEST(PassportTest, TorvisFilesKeepCalibrationWholeOrOut)
{
    // Levels get "+12.5", choices "1", every other setting "850".
    passport::TPassport p;
    p.Kind = TDeviceKind::Torvis;
    p.Address = "004";
    p.Saved = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const passport::TModel& m = *passport::ModelOf(TDeviceKind::Torvis);
    for (const passport::TSetting& s : m.Settings)
        p.Values.push_back(s.Type == passport::TSettingType::Level    ? "+12.5"
                           : s.Type == passport::TSettingType::Choice ? "1"
                                                                      : "850");
    for (const bool calibration : {false, true}) {
        SCOPED_TRACE(calibration);
        p.Calibration = calibration;
        const QByteArray file = passport::ToFile(p);
        // The calibration settings are written only when Calibration is set, and a read restores
        // the flag.
        EXPECT_EQ(file.contains("a8_calibration_lower"), calibration);
        const auto read = passport::FromFile(file);
        ASSERT_TRUE(read.Passport) << read.Error.Ru.toStdString();
        EXPECT_EQ(read.Passport->Calibration, calibration);
    }
    // p.Calibration is still true from the loop's last pass, so this file holds the calibration.
    const QByteArray file = passport::ToFile(p);
    const qsizetype at = file.indexOf("    {\"key\": \"a8_calibration_lower\"");
    // Cut just before the a8_calibration_lower entry: at - 2 drops the ",\n" ending the entry
    // before it, and the array and object are closed again, so the JSON is valid but holds only
    // part of the calibration.
    const QByteArray half = file.left(at - 2) + "\n  ]\n}\n";
    EXPECT_EQ(passport::FromFile(half).Error.Ru, QStringLiteral("уставка «Канал 8: Нижние значение юстировки» "
                                                                "(a8_calibration_lower): её нет в файле"));
    // "+12.50" has six characters where a level takes five.
    EXPECT_EQ(passport::FromFile(QByteArray(file).replace("\"+12.5\"", "\"+12.50\"")).Error.Ru,
              QStringLiteral("уставка «Канал 1: Верхнее значение датчика» (a1_upper): ожидается уровень из 5 "
                             "символов, например \"+12.5\""));
}

// The requests of a write come from the models' own encoders, and a value the
// model's check refuses stops the plan before any request, named.
TEST(PassportTest, WritesAreCheckedByTheModelsOwnChecksFirst)
{
    // Nine settings in five requests, addressed to 002 though the file came from 001.
    const passport::TWritePlan selta = passport::PlanWrite(SeltaPassport(), "002", false);
    ASSERT_TRUE(selta.Refusal.IsEmpty());
    QByteArrayList requests;
    for (const passport::TWrite& w : selta.Writes)
        requests << w.Request;
    EXPECT_EQ(requests, (QByteArrayList{devices::MakeFrame("#SLT002D10160"), devices::MakeFrame("#SLT002W1400050"),
                                        devices::MakeFrame("#SLT002D21100"), devices::MakeFrame("#SLT002W2480200"),
                                        devices::MakeFrame("#SLT002B0")}));

    // 23 raw values with index 21, the line speed, empty; the plan skips it, leaving 22 writes,
    // the last sent with letter 'I'.
    passport::TPassport ov3{TDeviceKind::Olvin3M,
                            "001",
                            QDateTime::currentDateTime(),
                            QString(),
                            false,
                            {"100", "060", "080", "010", "005", "250", "180", "160", "150", "450", "100",     "020",
                             "150", "05",  "3",   "3",   "10",  "01",  "001", "30",  "5",   "",    "00012345"}};
    const passport::TWritePlan plan = passport::PlanWrite(ov3, "001", false);
    ASSERT_EQ(plan.Writes.size(), 22u) << plan.Refusal.Ru.toStdString();
    EXPECT_EQ(plan.Writes.front().Request, devices::MakeFrame("#OV3001U01100"));
    EXPECT_EQ(plan.Writes.back().Request, devices::MakeFrame("#OV3001I00012345"));
    EXPECT_EQ(plan.Writes.back().Letter, 'I');

    passport::TPassport torvis;
    torvis.Kind = TDeviceKind::Torvis;
    for (const passport::TSetting& s : passport::ModelOf(TDeviceKind::Torvis)->Settings)
        torvis.Values.push_back(s.Type == passport::TSettingType::Level ? "+20.0" : s.Calibration ? "850" : "1");
    torvis.Calibration = true;
    struct Row {
        const char* What;
        passport::TPassport File;
        bool Calibration;
        QString Refusal;
        int Writes;
    };
    auto change = [](passport::TPassport p, int i, const QString& v) {
        p.Values[std::size_t(i)] = v;
        return p;
    };
    // TRV writes in 9 requests, or 17 with calibration. The indices changed are 0 a1_sensor_type,
    // 3 a1_upper, 10 a2_alarm_high and OV3's 22 water_meter_total.
    const Row rows[] = {
        {"ТОРВИС as it is", torvis, false, "", 9},
        {"with calibration", torvis, true, "", 17},
        {"calibration asked, none in the file",
         [&] {
             auto p = torvis;
             p.Calibration = false;
             return p;
         }(),
         true, "в файле нет заводской юстировки: записывать нечего", 0},
        {"a level without its sign", change(torvis, 10, "20.00"), false,
         "уставка «Канал 2: Верхнее аварийное значение» (a2_alarm_high): 20.00 — Первым символом в предельных "
         "значениях "
         "датчика должен быть знак \"+\" или \"-\" ",
         0},
        {"points apart", change(torvis, 3, "+2.00"), false,
         "уставка «Канал 1: Верхнее значение датчика» (a1_upper): +20.0 — Знак \"точка\" должен быть расположен "
         "одинакого во всех введённых значениях",
         0},
        {"no sensor type", change(torvis, 0, ""), false,
         "уставка «Канал 1: Тип датчика» (a1_sensor_type): в файле нет значения", 0},
        {"a short field of the water meter", change(ov3, 22, "123"), false,
         "уставка «Значение накопительного счётчика воды» (water_meter_total): 123 — Ошибка. Уставка введена не "
         "правильно.",
         0},
        {"the line speed needs no value", ov3, false, "", 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const passport::TWritePlan p = passport::PlanWrite(row.File, "004", row.Calibration);
        EXPECT_EQ(p.Refusal.Ru.toStdString(), row.Refusal.toStdString());
        // Each row with a refusal plans zero writes.
        EXPECT_EQ(int(p.Writes.size()), row.Writes);
    }
}

// A write run: each acknowledged write is read back; a refusal, a garbled
// answer, a cut and a read-back that differs each end in their own outcome.
TEST(PassportTest, WriteRunTellsWhatBecameOfEachSetting)
{
    using O = TOutcome;
    const passport::TPassport file = SeltaPassport();
    // Five writes; with the read-back they make the six steps the job counts.
    const passport::TWritePlan plan = passport::PlanWrite(file, "001", false);
    struct Row {
        const char* What;
        QByteArrayList Answers; // in order; a cut follows the last when Cut is set
        passport::TCut Cut;
        std::vector<O> Outcomes;
        int StepsDone;
    };
    const QByteArray ackD1 = WithSum("~001D1"), ackW1 = WithSum("~001W1"), ackD2 = WithSum("~001D2"),
                     ackW2 = WithSum("~001W2"), ackB = WithSum("~001B");
    const QByteArray status = WithSum("~001T0160400110048000NN");
    // Second row: W1 gets a status answer instead of its acknowledgement, so both settings it
    // carries end NotWritten; the garbled D2 answer is followed by an acknowledged one; the
    // read-back with "201" makes the eighth outcome, ch2_minimum, Differs. Third: after D1's
    // acknowledgement the link goes, leaving D1's two settings Unconfirmed, W1's two Unknown and
    // five NotWritten. Last: three answers from 002 end the job with BadAnswer before any step
    // completes.
    const Row rows[] = {
        {"all confirmed",
         {ackD1, ackW1, ackD2, ackW2, ackB, SeltaSettingsAnswer()},
         passport::TCut::None,
         std::vector<O>(9, O::Confirmed),
         6},
        {"one write refused, one garbled then acknowledged, one read back different",
         {ackD1, status, "~001D2ZZ", ackD2, ackW2, ackB, SeltaSettingsAnswer("201")},
         passport::TCut::None,
         {O::Confirmed, O::Confirmed, O::NotWritten, O::NotWritten, O::Confirmed, O::Confirmed, O::Confirmed,
          O::Differs, O::Confirmed},
         6},
        {"link lost after the first write",
         {ackD1},
         passport::TCut::LinkLost,
         {O::Unconfirmed, O::Unconfirmed, O::Unknown, O::Unknown, O::NotWritten, O::NotWritten, O::NotWritten,
          O::NotWritten, O::NotWritten},
         1},
        {"three answers of another unit",
         {WithSum("~002D1"), WithSum("~002D1"), WithSum("~002D1")},
         passport::TCut::BadAnswer,
         std::vector<O>(9, O::NotWritten),
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        passport::TJob job = passport::TJob::Write(file, "001", plan, false);
        ASSERT_EQ(job.StepCount(), 6);
        for (const QByteArray& answer : row.Answers) {
            ASSERT_FALSE(job.Request().isEmpty());
            job.Answer(answer);
        }
        // Only a lost link is cut from outside; BadAnswer comes from the answers themselves.
        if (row.Cut == passport::TCut::LinkLost)
            job.Cut(row.Cut);
        EXPECT_TRUE(job.Ended());
        EXPECT_TRUE(job.Request().isEmpty());
        EXPECT_EQ(job.CutBy(), row.Cut);
        EXPECT_EQ(job.Step(), row.StepsDone);
        EXPECT_EQ(job.Outcomes(), row.Outcomes);
    }
    passport::TJob cut = passport::TJob::Write(file, "001", plan, false);
    cut.Answer(ackD1);
    // After D1's acknowledgement the current step is 1, the W1 write; step 5 is the read-back.
    EXPECT_EQ(cut.StepText(cut.Step()).Ru, QStringLiteral("запись максимума и минимума канала 1"));
    EXPECT_EQ(cut.StepText(5).En, QStringLiteral("reading the settings"));
}

// Save reads every setting and the identification; compare names exactly the
// settings whose values differ.
TEST(PassportTest, SaveAndCompareReadTheDevice)
{
    passport::TJob save = passport::TJob::Save(TDeviceKind::Olvin3M, "001", false);
    // Save asks for identification first, then the settings.
    EXPECT_EQ(save.Request(), devices::MakeFrame("#OVA"));
    // "Ольвин 3М v2.07" in the unit's code page.
    save.Answer(WithSum("~001A4321\xCE\xEB\xFC\xE2\xE8\xED 3\xCC v2.07"));
    EXPECT_EQ(save.Request(), devices::MakeFrame("#OV3001u"));
    // An answer in the Сельта's shape is refused by Answer, yet the next, in OV3's shape, is still
    // taken.
    EXPECT_FALSE(save.Answer(SeltaSettingsAnswer()));
    const QByteArrayList fields = {"100", "060", "080", "010", "005", "250", "180",     "160",
                                   "150", "450", "100", "020", "150", "05",  "3",       "3",
                                   "10",  "01",  "001", "30",  "5",   "3",   "00012345"};
    // join() without a separator concatenates the 23 fields into one answer, and Values keep them
    // as sent.
    save.Answer(WithSum("~001u" + fields.join()));
    ASSERT_TRUE(save.Ended());
    const passport::TPassport saved = save.Passport(QDateTime::currentDateTime());
    EXPECT_EQ(saved.Info, QStringLiteral("Ольвин 3М v2.07"));
    EXPECT_EQ(saved.Values[7], "160");
    EXPECT_EQ(saved.Values[22], "00012345");

    passport::TPassport file = SeltaPassport();
    // Compare may ask another address than the file's.
    passport::TJob compare = passport::TJob::Compare(file, "003");
    EXPECT_EQ(compare.Request(), devices::MakeFrame("#SLT003u"));
    // The answer differs from SeltaSettingsAnswer only in its last character, and only index 8,
    // alarm_mode, is listed.
    compare.Answer(WithSum("~003u0160400050110048"
                           "02001"));
    ASSERT_TRUE(compare.Ended());
    EXPECT_EQ(compare.Differences(), (std::vector<int>{8}));
    // Shown gives the raw "160" of ch1_limit its two decimals and a comma.
    EXPECT_EQ(passport::Shown(passport::ModelOf(TDeviceKind::Selta)->Settings[1], compare.Device()[1]),
              QStringLiteral("1,60"));
}

} // namespace
