// zorvex-cli settings save|compare|write against zorvex-sim.
#include "support/CliRun.h"
#include "support/FileCopy.h"
#include "support/SimFixture.h"

#include <QDir>
#include <QFile>

namespace {

// Fixture over SimTest: every path it builds lies inside the fixture's directory Dir, so the port
// link and the settings files of one test sit side by side.
class PassportCliTest : public SimTest {
protected:
    // The port link is the entry PortName inside Dir; every command below reaches the simulator
    // through it as --port.
    QString Link() const { return QDir(Dir.path()).filePath(PortName); }
    QString File(const QString& name) const { return QDir(Dir.path()).filePath(name); }
    // Runs "settings <op> --port <link> --model --address --file" plus extra under ru_RU.UTF-8,
    // which yields the Russian texts these tests compare; input is what a prompt gets answered
    // with.
    TRun Settings(const QString& op, const QString& model, const QString& address, const QString& file,
                  const QStringList& extra = {}, const QByteArray& input = {})
    {
        return RunCli(
            QStringList{"settings", op, "--port", Link(), "--model", model, "--address", address, "--file", file} +
                extra,
            "ru_RU.UTF-8", input);
    }
};

// The table's rows whose last column is result, by key.
QStringList KeysWith(const QStringList& table, const QString& result)
{
    // A row is tab-separated: its last field is compared and its first field kept, so
    // "alarm_mode\t…\tотличается" with result "отличается" yields "alarm_mode". A row without a
    // tab is both its first and last field.
    QStringList keys;
    for (const QString& row : table)
        if (row.section('\t', -1) == result)
            keys << row.section('\t', 0, 0);
    return keys;
}

// Save, a change on the unit, compare and write back, for each model with settings.
TEST_F(PassportCliTest, SaveCompareAndWriteBackEachModel)
{
    // One unit of each model with settings, at the addresses the rows use.
    StartSim({"--fast", "--devices", "OV3:001,SLT:002,TRV:004"});
    struct Row {
        QString Model;
        QString Address;
        QString Change; // a request that changes one setting on the unit
        QString Key;
        // The number of settings a save yields: 56 for TRV is its 72 minus the 16 calibration
        // settings, which are left out without --calibration.
        int Settings;
    };
    const Row rows[] = {
        {"OV3", "001", "#OV3001U05009", "overload_sensitivity", 23},
        {"SLT", "002", "#SLT002B1", "alarm_mode", 9},
        {"TRV", "004", "#TRV004U3108020.0000.0018.0001.0", "a3_sensor_type", 56},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Model.toStdString());
        const QString file = File(row.Model + ".json");
        const TRun save = Settings("save", row.Model, row.Address, file);
        ASSERT_EQ(save.Status, 0) << save.Err.toStdString();
        // One output line per setting plus one more, e.g. 24 lines for OV3's 23 settings.
        EXPECT_EQ(save.Out.size(), row.Settings + 1);
        // A plain send outside the settings command, so file and unit now disagree on exactly Key.
        EXPECT_EQ(RunCli({"send", "--port", Link(), "--raw", row.Change}).Status, 0);

        const TRun compare = Settings("compare", row.Model, row.Address, file);
        // Status 1 signals a difference; the matches are the rest, Settings - 1, e.g. 8 of SLT's
        // 9.
        EXPECT_EQ(compare.Status, 1) << compare.Err.toStdString();
        EXPECT_EQ(KeysWith(compare.Out, "отличается"), QStringList{row.Key});
        EXPECT_EQ(KeysWith(compare.Out, "совпадает").size(), row.Settings - 1);
        EXPECT_EQ(compare.Err, QStringLiteral("zorvex-cli: отличаются от файла уставок: 1 из %1\n").arg(row.Settings));

        const TRun write = Settings("write", row.Model, row.Address, file);
        EXPECT_EQ(write.Status, 0) << write.Err.toStdString();
        // OV3 has one read-only setting, so its write confirms 22 of 23 and reports the other as
        // read-only; SLT and TRV confirm all.
        const int readOnly = row.Model == "OV3" ? 1 : 0; // the line speed
        EXPECT_EQ(KeysWith(write.Out, "записано и подтверждено").size(), row.Settings - readOnly);
        EXPECT_EQ(KeysWith(write.Out, "только чтение").size(), readOnly);
        // Status 0: the write has brought the unit back to the file.
        EXPECT_EQ(Settings("compare", row.Model, row.Address, file).Status, 0);
    }
}

// A unit that refuses one write: that setting alone is not written; a unit that
// falls silent mid-write: the cut is told with its step and what was written.
TEST_F(PassportCliTest, RefusedWriteAndLostLinkAreToldSettingBySetting)
{
    // The simulator refuses the writes matched by U05, which the expectations below show to be the
    // overload_sensitivity write.
    StartSim({"--fast", "--devices", "OV3:001,OV3:002", "--refuse-write", "U05"});
    const QString file = File("ov3.json");
    ASSERT_EQ(Settings("save", "OV3", "001", file).Status, 0);
    const TRun refused = Settings("write", "OV3", "002", file);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(KeysWith(refused.Out, "не записано"), QStringList{"overload_sensitivity"});
    // 21 = 23 settings minus the read-only one minus the refused one; the refusal alone makes the
    // status 1.
    EXPECT_EQ(KeysWith(refused.Out, "записано и подтверждено").size(), 21);
    EXPECT_EQ(refused.Err,
              "zorvex-cli: файл снят с устройства 001, работа идёт с устройством 002\n"
              "zorvex-cli: записано и подтверждено: 21, записано, но прочитано другое: 0, не записано: 1\n");

    // The old simulator is stopped and waited for before a new one starts on the same link, with
    // one unit that goes silent from U05 on.
    Sim.Terminate();
    Sim.WaitForFinished(10000);
    StartSim({"--fast", "--devices", "OV3:001", "--silent-from", "U05"});
    // The "C" locale brings messages and result columns in English.
    const TRun cut =
        RunCli({"settings", "write", "--port", Link(), "--model", "OV3", "--address", "001", "--file", file}, "C");
    // Status 5 marks the cut. The 23 steps are 22 writes and a final read, as the SLT plan in
    // PassportTest has 5 writes in 6 steps.
    EXPECT_EQ(cut.Status, 5);
    EXPECT_EQ(cut.Err, "zorvex-cli: cut at step 5 of 23 (writing overload_sensitivity): no answer from device 001 "
                       "(check the address, the power, the bus); writes the device acknowledged before it: 4\n");
    // Acknowledged but never read back: the four writes before the cut; with the one in flight and
    // 17 never sent, 4 + 1 + 17 = 22.
    EXPECT_EQ(KeysWith(cut.Out, "written, not read back"),
              (QStringList{"transformer_range", "current_max", "current_alarm", "current_min"}));
    EXPECT_EQ(KeysWith(cut.Out, "unknown: cut while writing"), QStringList{"overload_sensitivity"});
    EXPECT_EQ(KeysWith(cut.Out, "not written").size(), 17);
}

// A file of another model, a value out of range and an unconfirmed factory
// calibration stop the run before the port sees a single request.
TEST_F(PassportCliTest, RefusedFilesSendNothing)
{
    StartSim({"--fast", "--devices", "SLT:002,TRV:004"});
    const QString slt = File("slt.json");
    const QString trv = File("trv.json");
    ASSERT_EQ(Settings("save", "SLT", "002", slt).Status, 0);
    // --calibration makes the TRV file carry the factory calibration the last row and the final
    // write need.
    ASSERT_EQ(Settings("save", "TRV", "004", trv, {"--calibration"}).Status, 0);
    const QString wide = File("wide.json");
    // wide.json is slt.json with ch2_maximum 480 raised to 1000, outside its range 0..999.
    ASSERT_TRUE(CopyReplacing(slt, wide, "\"value\": 480", "\"value\": 1000"));
    struct Row {
        QString Op, Model, Address, File;
        QStringList Extra;
        QByteArray Input;
        QString Err;
    };
    // The model check comes first for write and compare alike. The last row answers the prompt
    // with something other than "да", so the prompt, which ends without a newline, runs straight
    // into the refusal on stderr.
    const Row rows[] = {
        {"write",
         "TRV",
         "004",
         slt,
         {},
         {},
         "zorvex-cli: файл " + slt +
             " отклонён, в линию ничего не послано: файл снят с модели «Сельта», а выбрана «ТОРВИС»\n"},
        {"compare",
         "TRV",
         "004",
         slt,
         {},
         {},
         "zorvex-cli: файл " + slt +
             " отклонён, в линию ничего не послано: файл снят с модели «Сельта», а выбрана «ТОРВИС»\n"},
        {"write",
         "SLT",
         "002",
         wide,
         {},
         {},
         "zorvex-cli: файл " + wide +
             " отклонён, в линию ничего не послано: уставка «Максимум, код 2» (ch2_maximum): "
             "число вне пределов от 0 до 999\n"},
        {"write",
         "TRV",
         "004",
         trv,
         {"--calibration"},
         "нет\n",
         "Записать в устройство 004 заводскую юстировку всех 8 каналов из файла? Это калибровка завода: неверная "
         "испортит все измерения. Введите «да», чтобы записать: \nzorvex-cli: заводская юстировка не подтверждена: "
         "ничего не записано\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.Op + " " + row.File).toStdString());
        const TRun run =
            Settings(row.Op, row.Model, row.Address, row.File, row.Extra + QStringList{"--log"}, row.Input);
        // Every refusal before sending exits with 7.
        EXPECT_EQ(run.Status, 7);
        // --log would show every frame on stderr: there is none.
        EXPECT_EQ(run.Err, row.Err);
        EXPECT_TRUE(run.Out.isEmpty());
    }
    // Confirmed, the calibration is written and read back with the rest.
    const TRun confirmed = Settings("write", "TRV", "004", trv, {"--calibration"}, "да\n");
    EXPECT_EQ(confirmed.Status, 0) << confirmed.Err.toStdString();
    EXPECT_EQ(KeysWith(confirmed.Out, "записано и подтверждено").size(), 72);
}

} // namespace
