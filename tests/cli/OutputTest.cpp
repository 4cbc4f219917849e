#include "cli/Output.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using devices::TValueKind;

cli::TLayout Layout()
{
    return {{{"ch1_current", "Ток 1", "mA", "мА", TValueKind::Number, 5},
             {"ch1_depressurised", "Разгерметизация 1", "", "", TValueKind::Flag, 0},
             {"state", "Состояние", "", "", TValueKind::State, 0},
             {"ch2_count", "Код 2", "", "", TValueKind::Number, 0}},
            "zorvex_status",
            "vsim 0"};
}

cli::TRecord Sample()
{
    cli::TRecord r;
    r.Time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    r.TimeNs = 1772600767089123456;
    r.Model = "Сельта";
    r.Tag = "SLT";
    r.Address = "002";
    r.ResponseMs = 12.345;
    r.ChecksumOk = true;
    // A text with a tab, ESC and a quote, as a device may send; a value the answer lacks.
    r.Values = std::vector<devices::TValue>{2.4875, false, QStringLiteral("a\tb\x1b[2J\"c"), devices::TValue()};
    r.Frame = QByteArray("~002T\"x\\\x98\x1b" "C1");
    return r;
}

// Each format keeps every value in the description's order, typed, with
// control characters escaped and the frame's bytes recoverable.
TEST(OutputTest, RecordsPrintInEachFormat)
{
    struct Row {
        cli::TFormat Format;
        QStringList First;
        QStringList Unreadable; // the next record, without values or measure
    };
    const Row rows[] = {
        {cli::TFormat::Json,
         {"{\"time\":\"2026-03-04T05:06:07.089\",\"model\":\"Сельта\",\"address\":\"002\",\"response_ms\":12.35,"
          "\"checksum_ok\":true,\"values\":{\"ch1_current\":2.4875,\"ch1_depressurised\":false,"
          "\"state\":\"a\\u0009b\\u001B[2J\\\"c\",\"ch2_count\":null},\"units\":{\"ch1_current\":\"mA\"},"
          "\"frame\":\"~002T\\\"x\\\\\\u0098\\u001BC1\"}"},
         {"{\"time\":\"2026-03-04T05:06:07.089\",\"model\":\"Сельта\",\"address\":\"002\",\"response_ms\":null,"
          "\"checksum_ok\":false,\"values\":null,\"frame\":\"~002T\\\"x\\\\\\u0098\\u001BC1\"}"}},
        {cli::TFormat::Text,
         {"2026-03-04 05:06:07.089\tСельта\t002\t12.35 ms\tch1_current=2.4875 mA\tch1_depressurised=false\t"
          "state=a\\tb\\x1B[2J\"c\tch2_count=\t~002T\"x\\\\\\x98\\x1BC1"},
         {"2026-03-04 05:06:07.089\tСельта\t002\t- ms\tchecksum!\t~002T\"x\\\\\\x98\\x1BC1"}},
        {cli::TFormat::Csv,
         {"time,model,address,response_ms,checksum_ok,ch1_current,ch1_depressurised,state,ch2_count,frame",
          "2026-03-04T05:06:07.089,Сельта,002,12.35,true,2.4875,false,\"a\\tb\\x1B[2J\"\"c\",,"
          "\"~002T\"\"x\\\\\\x98\\x1BC1\""},
         {"2026-03-04T05:06:07.089,Сельта,002,,false,,,,,\"~002T\"\"x\\\\\\x98\\x1BC1\""}},
        {cli::TFormat::Influx,
         {"zorvex_status,model=SLT,address=002,port=vsim\\ 0 ch1_current=2.4875,ch1_depressurised=false,"
          "state=\"a\\\\tb\\\\x1B[2J\\\"c\",response_ms=12.35 1772600767089123456"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.Format));
        cli::TRecordWriter writer(row.Format, Layout());
        EXPECT_EQ(writer.Lines(Sample()), row.First);
        cli::TRecord unreadable = Sample();
        unreadable.Values.reset();
        unreadable.ResponseMs.reset();
        unreadable.ChecksumOk = false;
        EXPECT_EQ(writer.Lines(unreadable), row.Unreadable);
    }
}

// The JSON frame is Latin-1: every byte is one character of the same code, so
// a reader gets the bytes back; the text form's escapes read back the same.
TEST(OutputTest, FramesComeBackByteForByte)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r')
            all += char(b);
    cli::TRecord r = Sample();
    r.Frame = all;
    const QJsonObject json = QJsonDocument::fromJson(cli::RecordJson(r, Layout().Infos).toUtf8()).object();
    EXPECT_EQ(json["frame"].toString().toLatin1(), all);

    const QString text = cli::FrameText(all);
    QByteArray back;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            back += text[i].toLatin1();
        } else if (text[i + 1] == '\\') {
            back += '\\';
            ++i;
        } else {
            back += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        }
    }
    EXPECT_EQ(back, all);
    for (const QChar c : text)
        EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << int(c.unicode());
}

// Numbers are written with the point and no more digits than they carry,
// whatever their decimals; a value finer than its decimals loses nothing.
TEST(OutputTest, NumbersAreWrittenAsTheyRead)
{
    const struct {
        double Value;
        int Decimals;
        const char* Text;
    } rows[] = {
        {0, 2, "0"},          {12, 1, "12"},      {2.4875, 5, "2.4875"}, {0.0016, 4, "0.0016"}, {-1.25, 2, "-1.25"},
        {-0.5, 1, "-0.5"},    {12345678, 0, "12345678"}, {100.1, 1, "100.1"}, {2.48125, 2, "2.48125"},
        {1e13, 0, "1e+13"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        cli::TRecord r = Sample();
        r.Values = std::vector<devices::TValue>{row.Value};
        const QString json =
            cli::RecordJson(r, {{"v", "v", "", "", devices::TValueKind::Number, row.Decimals}});
        EXPECT_TRUE(json.contains(QStringLiteral("\"values\":{\"v\":%1}").arg(QLatin1String(row.Text))))
            << json.toStdString();
    }
}

// The Russian dialect gives the value log's lines, the byte-order mark
// included; printing ends them with LF. An answer without values has no row.
TEST(OutputTest, TheRussianDialectPrintsTheValueLogsRows)
{
    cli::TRecordWriter writer(cli::TFormat::Csv, Layout(), cli::TCsvDialect::Russian);
    cli::TRecord unreadable = Sample();
    unreadable.Values.reset();
    const QStringList lines = writer.Lines(Sample());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toUtf8(), "\xEF\xBB\xBF" "Время;Ток 1, мА;Разгерметизация 1;Состояние;Код 2");
    EXPECT_EQ(lines[1].toUtf8(), "04.03.2026 05:06:07,089;2,48750;нет;\"a\\x09b\\x1B[2J\"\"c\";");
    EXPECT_EQ(writer.Lines(unreadable), QStringList());
    const auto parsed = cli::ParseArguments(
        QStringList{"poll", "--port", "p", "--model", "SLT", "--address", "1", "--format", "csv", "--csv-dialect", "ru"});
    EXPECT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
    EXPECT_EQ(parsed.Options.CsvDialect, cli::TCsvDialect::Russian);
}

} // namespace
