/*
 * Checks the CSV formatting and the rotating log writer: TValueCsv turns value descriptions into a
 * header and each sample into one row, and TValueLog writes those rows into dated, numbered part
 * files beside a chosen path. The fixture gives each test an empty temporary folder. It builds
 * expected part paths with the same PartPath the writer uses, so the expectations follow the
 * writer's naming. Tests that need a killed writer or a size limit run the writer in a forked
 * child and read its file from the parent, so the signal and the limit never reach the test
 * runner.
 */
#include "devices/ValueLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using devices::TValue;
using devices::TValueInfo;
using devices::TValueKind;

// Covers the Number, Flag and State kinds. The last field is the count of decimals that Number
// columns are printed with, so 12.5 becomes 12,50 in the second column and 3.0 becomes 3,0 in the
// last.
std::vector<TValueInfo> Infos()
{
    return {{"current", "Ток 1", "mA", "мА", TValueKind::Number, 2},
            {"depressurised", "Разгерметизация", "", "", TValueKind::Flag, 0},
            {"state", "Состояние", "", "", TValueKind::State, 0},
            {"level", "Уровень", "m", "м", TValueKind::Number, 1}};
}

// Year and month are fixed so every timestamp in the expectations is known. Only the day varies,
// which lets a test cross midnight.
QDateTime At(int day, int h, int m, int s, int ms) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s, ms)); }

QByteArray Read(const QString& path)
{
    QFile f(path);
    // A missing file reads as a marker text, not as empty bytes, so an absent part can never match
    // an expected empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Starts with the UTF-8 byte-order mark and ends with CRLF. A column's unit caption is added after
// ", " only when it is not empty, as the columns without units show.
const QByteArray Header = "\xEF\xBB\xBF"
                          "Время;Ток 1, мА;Разгерметизация;Состояние;Уровень, м\r\n";

TEST(ValueCsvTest, HeaderAndRowsAreTheBytesARussianSpreadsheetOpens)
{
    const devices::TValueCsv csv(Infos());
    EXPECT_EQ(csv.Header(), Header);
    struct Row {
        const char* Name;
        std::vector<TValue> Values;
        QByteArray Expected;
    };
    // Every row is formatted at At(14, 9, 5, 7, 42), which prints as 14.03.2026 09:05:07,042.
    // Rounding uses the column's decimals, so -1.04 with one decimal becomes -1,0 and -0.001 with
    // two becomes 0,00 without a sign.
    const Row rows[] = {
        {"decimal comma, fixed decimals",
         {12.5, false, QStringLiteral("Норма"), 3.0},
         "14.03.2026 09:05:07,042;12,50;нет;Норма;3,0\r\n"},
        {"negative value, flag set",
         {-0.25, true, QStringLiteral("Авария"), -1.04},
         "14.03.2026 09:05:07,042;-0,25;да;Авария;-1,0\r\n"},
        {"a value that rounds to zero has no sign",
         {-0.001, true, QString(), 0.0},
         "14.03.2026 09:05:07,042;0,00;да;;0,0\r\n"},
        {"absent values leave empty fields",
         {TValue(), TValue(), TValue(), TValue()},
         "14.03.2026 09:05:07,042;;;;\r\n"},
        {"fewer values than columns", {1.0}, "14.03.2026 09:05:07,042;1,00;;;\r\n"},
        {"separator and quote are quoted",
         {1.0, false, QStringLiteral("a;b \"c\""), 2.0},
         "14.03.2026 09:05:07,042;1,00;нет;\"a;b \"\"c\"\"\";2,0\r\n"},
        {"a formula is text",
         {1.0, false, QStringLiteral("=1+1"), 2.0},
         "14.03.2026 09:05:07,042;1,00;нет;'=1+1;2,0\r\n"},
        {"control characters are escaped",
         {1.0, false, QStringLiteral("a\r\nb\x1B"), 2.0},
         "14.03.2026 09:05:07,042;1,00;нет;a\\x0D\\x0Ab\\x1B;2,0\r\n"},
        {"not a number is an empty field",
         {std::nan(""), false, QStringLiteral("x"), 2.0},
         "14.03.2026 09:05:07,042;;нет;x;2,0\r\n"},
    };
    for (const Row& row : rows) {
        // The row's name labels any failure, because all rows share one assertion.
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(csv.Row(At(14, 9, 5, 7, 42), row.Values), row.Expected);
    }
}

class ValueLogTest : public ::testing::Test {
protected:
    // The stem is Cyrillic, so part names must keep non-ASCII characters intact.
    QString Chosen() const { return Dir.filePath("насос.csv"); }
    QString Part(int day, int part) const { return devices::TValueLog::PartPath(Chosen(), QDate(2026, 3, day), part); }
    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir Dir;
};

TEST_F(ValueLogTest, ANewFileWithItsHeaderStartsAtMidnightAndBeforeTheSizeLimit)
{
    // All four rows are the same length, so the limit of a header plus two rows fits exactly two
    // of them in each part.
    const QByteArray row1 = "14.03.2026 23:59:59,900;1,00;нет;;\r\n";
    const QByteArray row2 = "15.03.2026 00:00:00,100;2,00;нет;;\r\n";
    const QByteArray row3 = "15.03.2026 00:00:01,100;3,00;нет;;\r\n";
    const QByteArray row4 = "15.03.2026 00:00:02,100;4,00;нет;;\r\n";
    // Room for the header and two rows.
    devices::TValueLog log(Chosen(), Infos(), Header.size() + 2 * row2.size());
    // A file of the first day's first part from an earlier run stays as it is.
    {
        // Written before the first Write, so the writer finds part 1 of the 14th already taken
        // when it opens its first file.
        QFile old(Part(14, 1));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier run");
    }
    EXPECT_TRUE(log.Write(At(14, 23, 59, 59, 900), {1.0, false}));
    // An existing part is skipped rather than appended to or overwritten, so the first row goes
    // into part 2.
    EXPECT_EQ(log.FileName(), Part(14, 2));
    // The date change opens part 1 of the 15th even though part 2 of the 14th still has room for a
    // row.
    EXPECT_TRUE(log.Write(At(15, 0, 0, 0, 100), {2.0, false}));
    EXPECT_TRUE(log.Write(At(15, 0, 0, 1, 100), {3.0, false}));
    // A third row would pass the size limit, so it starts part 2 of the 15th with its own header.
    EXPECT_TRUE(log.Write(At(15, 0, 0, 2, 100), {4.0, false}));
    EXPECT_FALSE(log.Failed());
    EXPECT_EQ(Files(), QStringList({"насос_2026-03-14_01.csv", "насос_2026-03-14_02.csv", "насос_2026-03-15_01.csv",
                                    "насос_2026-03-15_02.csv"}));
    EXPECT_EQ(Read(Part(14, 1)), "earlier run");
    EXPECT_EQ(Read(Part(14, 2)), Header + row1);
    EXPECT_EQ(Read(Part(15, 1)), Header + row2 + row3);
    EXPECT_EQ(Read(Part(15, 2)), Header + row4);
}

TEST_F(ValueLogTest, PartNamesKeepTheChosenFolderAndExtension)
{
    struct Row {
        QString Chosen;
        QString Expected;
    };
    // The date and a two-digit part number go before the last extension only. A path without an
    // extension gets .csv.
    const Row rows[] = {
        {"/data/насос.csv", "/data/насос_2026-03-14_07.csv"},
        {"/data/log.v2.txt", "/data/log.v2_2026-03-14_07.txt"},
        {"/data/values", "/data/values_2026-03-14_07.csv"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Chosen.toStdString());
        EXPECT_EQ(devices::TValueLog::PartPath(row.Chosen, QDate(2026, 3, 14), 7), row.Expected);
    }
}

// The whole rows a file holds after its header; fails on anything else but a
// last row cut short.
int WholeRows(const QByteArray& file, int columns)
{
    EXPECT_TRUE(file.startsWith(Header));
    // Splitting on '\n' leaves one element after the last line end: empty for a complete file, or
    // the piece of a row cut short. That element is never counted.
    const QList<QByteArray> lines = file.mid(Header.size()).split('\n');
    int rows = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1)
            break; // after the last line end: at most the row being written
        EXPECT_TRUE(lines[i].endsWith('\r')) << lines[i].constData();
        // The time column plus the four value columns gives four separators on every whole row.
        EXPECT_EQ(lines[i].count(';'), columns) << lines[i].constData();
        ++rows;
    }
    return rows;
}

// Rows written one after the other until the writer fails; the exit status
// is its errno.
[[noreturn]] void WriteUntilFailure(const QString& chosen)
{
    // Uses the constructor without a size limit, so every row stays in one part.
    devices::TValueLog log(chosen, Infos());
    // Each row is one millisecond later and all rows fall on the 14th. Taking n / 1000 % 60 keeps
    // the seconds in range, so the time itself never forces a new part.
    for (int n = 0;; ++n)
        if (!log.Write(At(14, 12, 0, n / 1000 % 60, n % 1000), {n * 0.5, n % 2 == 0, QStringLiteral("Норма"), 1.5}))
            ::_exit(log.Error());
}

TEST_F(ValueLogTest, AKilledWriterLeavesItsFileReadableToTheLastWholeRow)
{
    // The child never returns from WriteUntilFailure, so only the parent reaches the checks below.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        WriteUntilFailure(Chosen());
    // Killed while it writes, some rows in.
    int status = 0;
    // Waits until the part holds 20000 bytes, or stops early if the child has already exited on
    // its own.
    while (QFileInfo(Part(14, 1)).size() < 20000 && ::waitpid(child, &status, WNOHANG) == 0)
        ::usleep(1000);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The threshold is well below the number of rows that 20000 bytes hold, so it shows that the
    // rows before the cut stayed whole.
    EXPECT_GT(WholeRows(Read(Part(14, 1)), 4), 200);
}

// A full disk is played by the limit on a file's size that the system sets for
// a process (RLIMIT_FSIZE): a write past it fails as on a full disk, without a
// disk of our own to fill. It is set in a child, so nothing else is limited.
TEST_F(ValueLogTest, AWriteThatFailsStopsTheLogAndTakesBackItsPartOfARow)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the child,
        // so the writer sees the failure.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{5000, 5000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        WriteUntilFailure(Chosen());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with log.Error(), so EFBIG here shows that the writer kept the errno of the
    // failed write.
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    const QByteArray file = Read(Part(14, 1));
    EXPECT_LE(file.size(), 5000);
    // Ending on CRLF means the bytes of the row that did not fit were cut off again.
    EXPECT_TRUE(file.endsWith("\r\n")) << "the cut row was taken back";
    EXPECT_GT(WholeRows(file, 4), 50);
}

TEST_F(ValueLogTest, AVanishedFolderStopsTheLogForGood)
{
    QDir(Dir.path()).mkdir("sub");
    const QString chosen = Dir.filePath("sub/values.csv");
    devices::TValueLog log(chosen, Infos());
    ASSERT_TRUE(log.Write(At(14, 12, 0, 0, 0), {1.0}));
    ASSERT_TRUE(QDir(Dir.filePath("sub")).removeRecursively());
    EXPECT_FALSE(log.Write(At(14, 12, 0, 1, 0), {2.0}));
    // ENOENT comes from reopening or writing into a folder that no longer exists.
    EXPECT_EQ(log.Error(), ENOENT);
    EXPECT_TRUE(log.Failed());
    // Nothing is written any more, not even into a folder made anew.
    QDir(Dir.path()).mkdir("sub");
    // Failed stays set, so the writer does not try again even though the folder exists once more.
    EXPECT_FALSE(log.Write(At(14, 12, 0, 2, 0), {3.0}));
    EXPECT_TRUE(QDir(Dir.filePath("sub")).isEmpty());
}

} // namespace
