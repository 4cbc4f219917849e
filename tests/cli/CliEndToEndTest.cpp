// zorvex-cli as a technician runs it, against zorvex-sim.
#include "support/CliRun.h"
#include "support/Frames.h"
#include "support/LockHolder.h"
#include "support/SimFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <pty.h>
#include <thread>

namespace {

// Parses one printed line as JSON; a line that is not a JSON object gives an empty object, so
// looking up "address" or "values" in it yields an empty value rather than failing.
QJsonObject Json(const QString& line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

// Link gives the path of PortName inside the fixture's Dir; every test passes it to the CLI as
// --port, and the documented examples have their literal vsim0 swapped for it.
class CliTest : public SimTest {
protected:
    QString Link() const { return QDir(Dir.path()).filePath(PortName); }
};

// Every command on every model it serves: the status, how many lines, and
// one decoded value by its name.
TEST_F(CliTest, EachCommandServesEachModel)
{
    // Four devices of four models at four distinct addresses; each row below addresses one of them
    // with the same model code it was started under.
    StartSim({"--fast", "--devices", "OV3:001,SLT:002,1:003,TRV:004"});
    struct Row {
        QString Args;
        int Lines;
        QString Key; // a key of "values" in the first line; empty for text and CSV
        QString Contains;
    };
    // A CSV poll prints one line more than --count, the header; so "--count 2 --format csv"
    // expects 3 lines. The second row asks for address 2 and still expects "002", so the CLI pads
    // addresses to three digits.
    const Row rows[] = {
        {"poll --model OV3 --address 001 --count 3", 3, "current_a", "\"model\":\"Ольвин 3М\""},
        {"poll --model SLT --address 2 --count 2", 2, "ch2_count", "\"address\":\"002\""},
        {"poll --model 1 --address 003 --count 2", 2, "ch6_value", "\"checksum_ok\":true"},
        {"poll --model SLT --address 002 --count 2 --format text", 2, "", "\tСельта\t002\t"},
        {"poll --model 1 --address 003 --count 2 --format csv --interval 20", 3, "",
         "time,model,address,response_ms,checksum_ok,ch1_value,ch1_state,"},
        {"poll --model SLT --address 002 --count 2 --format csv --csv-dialect ru", 3, "",
         "\uFEFFВремя;Тип датчика 1;Предел 1, МПа;Код 1;Ток 1, мА;"},
        {"read settings --model OV3 --address 001", 1, "current_max", "~001u"},
        {"read statistics --model OV3 --address 001", 1, "water_meter_total", "~001t"},
        {"read version --model OV3 --address 001", 1, "version", "~001A"},
        {"read settings --model SLT --address 002", 1, "alarm_mode", "~002u"},
        {"read statistics --model SLT --address 002", 1, "ch1_was_depressurised", "~002S"},
        {"poll --model TRV --address 004 --count 2", 2, "a8_value", "\"model\":\"ТОРВИС\""},
        {"read settings --model TRV --address 004 --channel 3", 1, "upper", "~004u3"},
        {"read settings --model TRV --address 004 --channel 9", 1, "d8_type", "~004u9"},
        {"read version --model TRV --address 004", 1, "version", "~004V"},
        {"read calibration --model TRV --address 004 --channel 8", 1, "lower", "~004d8"},
        {"send --raw #1003T", 1, "", "\"request\":\"#1003T3B\""},
    };
    for (const Row& row : rows) {
        // The arguments are split on single spaces, so no argument in a row may contain a space;
        // --port is appended after them.
        const TRun run = RunCli(row.Args.split(' ') + QStringList{"--port", Link()});
        SCOPED_TRACE(row.Args.toStdString() + "\n" + run.Err.toStdString());
        EXPECT_EQ(run.Status, 0);
        ASSERT_EQ(run.Out.size(), row.Lines);
        EXPECT_TRUE(run.Out[0].contains(row.Contains)) << run.Out[0].toStdString();
        // Only JSON rows name a key; text and CSV rows are checked by their first line alone.
        if (!row.Key.isEmpty()) {
            EXPECT_TRUE(Json(run.Out[0])["values"].toObject().contains(row.Key)) << run.Out[0].toStdString();
        }
    }
}

// The scan finds exactly the devices of the model asked, at their addresses,
// and says how long it took.
TEST_F(CliTest, ScanFindsExactlyTheDevicesOnTheBus)
{
    // Three SLT devices and one OV3 between them: a scan for SLT over 0 to 15 (16 addresses) must
    // skip the OV3 at 009. The list comparison is exact, so the addresses must also come out in
    // ascending order.
    StartSim({"--fast", "--devices", "SLT:003,SLT:007,OV3:009,SLT:012"});
    const TRun run =
        RunCli({"scan", "--port", Link(), "--model", "SLT", "--from", "0", "--to", "15", "--timeout", "50"});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    QStringList found;
    for (const QString& line : run.Out)
        found << Json(line)["address"].toString();
    EXPECT_EQ(found, (QStringList{"003", "007", "012"}));
    EXPECT_TRUE(
        QRegularExpression("^Найдено устройств: 3 из 16 адресов за [0-9]+\\.[0-9] с\n$").match(run.Err).hasMatch())
        << run.Err.toStdString();
}

// No echo and no answer are told apart, in the locale's language, and a
// mistyped command line gets its usage.
TEST_F(CliTest, FailuresHaveTheirOwnStatusAndText)
{
    StartSim({"--fast", "--devices", "SLT:001"});
    // A pseudo-terminal with nothing reading its master side: whatever the CLI writes to the slave
    // never comes back, which is the silent line the "no echo" rows need.
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const QString silent = QString::fromLocal8Bit(::ttyname(slave));
    struct Row {
        QStringList Args;
        QString Lang;
        int Status;
        QString Err;
    };
    // The list ends with --port, so each row appends the port first and then its address.
    const QStringList poll{"poll", "--model", "SLT", "--count", "1", "--port"};
    // Each failure kind has its own exit status: 2 for a bad command line, always followed by the
    // usage line, 3 for a port that cannot be opened, 4 for no echo and 5 for no answer. The same
    // failure is checked in both the Russian and the C locale.
    const Row rows[] = {
        {poll + QStringList{silent, "--address", "001"}, "ru_RU.UTF-8", 4,
         "zorvex-cli: нет эха от адаптера (проверьте порт, адаптер, проводку)\n"},
        {poll + QStringList{silent, "--address", "001"}, "C", 4,
         "zorvex-cli: no echo from the adapter (check the port, the adapter, the wiring)\n"},
        {poll + QStringList{Link(), "--address", "002"}, "ru_RU.UTF-8", 5,
         "zorvex-cli: нет ответа от устройства 002 (проверьте адрес, питание, шину)\n"},
        {poll + QStringList{Link(), "--address", "002"}, "C", 5,
         "zorvex-cli: no answer from device 002 (check the address, the power, the bus)\n"},
        {poll + QStringList{Dir.path() + "/nothing", "--address", "001"}, "ru_RU.UTF-8", 3,
         "zorvex-cli: ошибка порта " + Dir.path() + "/nothing: Попытка открыть несуществующий COM-порт\n"},
        {{"poll", "--port", Link(), "--model", "SLT"},
         "ru_RU.UTF-8",
         2,
         "zorvex-cli: не задан параметр --address\n"
         "Использование: zorvex-cli КОМАНДА --port ПОРТ [параметры]; zorvex-cli --help\n"},
        {{"pol"},
         "C",
         2,
         "zorvex-cli: unknown command \"pol\"\nUsage: zorvex-cli COMMAND --port PORT [options]; zorvex-cli --help\n"},
        {{"read", "calibration", "--port", Link(), "--model", "SLT", "--address", "001"},
         "ru_RU.UTF-8",
         2,
         "zorvex-cli: у модели «Сельта» нет чтения «calibration»\n"
         "Использование: zorvex-cli КОМАНДА --port ПОРТ [параметры]; zorvex-cli --help\n"},
        {{"read", "calibration", "--port", Link(), "--model", "TRV", "--address", "001", "--channel", "9"},
         "ru_RU.UTF-8",
         2,
         "zorvex-cli: неверное значение --channel «9»: ожидается канал от 1 до 8\n"
         "Использование: zorvex-cli КОМАНДА --port ПОРТ [параметры]; zorvex-cli --help\n"},
        {{"read", "settings", "--port", Link(), "--model", "TRV", "--address", "001"},
         "ru_RU.UTF-8",
         2,
         "zorvex-cli: не задан параметр --channel\n"
         "Использование: zorvex-cli КОМАНДА --port ПОРТ [параметры]; zorvex-cli --help\n"},
    };
    for (const Row& row : rows) {
        const TRun run = RunCli(row.Args, row.Lang);
        SCOPED_TRACE(row.Args.join(' ').toStdString());
        EXPECT_EQ(run.Status, row.Status);
        EXPECT_EQ(run.Err, row.Err);
        // A failure prints only to stderr; stdout must stay empty.
        EXPECT_TRUE(run.Out.isEmpty());
    }
    ::close(slave);
    ::close(master);
}

// A USB adapter pulled while polling: the poll waits for it, says so once each
// way, and goes on to the count asked for.
TEST_F(CliTest, PollWaitsForAnUnpluggedAdapterAndGoesOn)
{
    // Whatever the simulator does on --unplug, the poll must still deliver all 30 lines, exit 0,
    // and write to stderr just the message on losing the port and the one on reopening it.
    StartSim({"--baud", "19200", "--unplug", "0.4,0.6", "--devices", "SLT:001"});
    const TRun run =
        RunCli({"poll", "--port", Link(), "--baud", "19200", "--model", "SLT", "--address", "001", "--count", "30"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.size(), 30);
    const QRegularExpression told("^zorvex-cli: порт " + QRegularExpression::escape(Link()) +
                                  " пропал \\(адаптер отключён\\?\\); ожидание того же адаптера…\n"
                                  "zorvex-cli: порт " +
                                  QRegularExpression::escape(Link()) +
                                  " снова открыт, опрос продолжен: связи не было [0-9]+\\.[0-9] с\n");
    EXPECT_TRUE(told.match(run.Err).hasMatch()) << run.Err.toStdString();
}

// A line on which one device answers every request in the name of address
// 777, as a misconfigured unit does: the adapter's echo, then its answer.
class ImpostorLine {
public:
    // If openpty fails, the constructor returns with Path empty, and the test asserts on that
    // before using the line.
    ImpostorLine()
    {
        if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0)
            return;
        Path = QString::fromLocal8Bit(::ttyname(FSlave));
        // The thread plays the far end of the bus. It reads what the CLI writes, echoes each
        // request as an adapter would, then answers with one fixed status frame from address 777.
        FThread = std::thread([this] {
            QByteArray pending;
            char buffer[256];
            for (ssize_t n; (n = ::read(FMaster, buffer, sizeof buffer)) > 0;) {
                pending.append(buffer, n);
                // A request counts as complete at its '\r'. Each complete one gets a reply and is
                // then removed from pending; a partial request waits in pending for more bytes.
                for (qsizetype end; (end = pending.indexOf('\r')) >= 0; pending.remove(0, end + 1)) {
                    const QByteArray reply = pending.left(end + 1) + WithSum("~777T01604001100479NN") + '\r';
                    // A failed write ends the thread, and with it every further reply.
                    if (::write(FMaster, reply.constData(), size_t(reply.size())) < 0)
                        return;
                }
            }
        });
    }
    // Both ends are closed before the join so that the thread's blocking read can end and the join
    // can return.
    ~ImpostorLine()
    {
        ::close(FSlave);
        ::close(FMaster);
        if (FThread.joinable())
            FThread.join();
    }
    QString Path;

private:
    int FMaster = -1;
    int FSlave = -1;
    std::thread FThread;
};

// The cases a new user met, each with the status, the lines printed and the
// messages it must give now.
TEST_F(CliTest, WhatIsPrintedIsTrue)
{
    // The simulator here is slower than in the other tests, so that the scan row below can see an
    // answer arrive after its own timeout.
    StartSim({"--baud", "9600", "--turnaround", "40", "--devices", "SLT:001"});
    ImpostorLine impostor;
    ASSERT_FALSE(impostor.Path.isEmpty());
    struct Row {
        QStringList Args;
        QString Lang;
        int Status;
        QStringList OutAddresses; // "address" of each JSON line, or the literal line for other formats
        QString Err;              // a regular expression the whole of stderr matches
    };
    const QString link = Link();
    // Status 6 marks answers that fail a check: here the address of the answer differs from the
    // address asked. /dev/null and /tmp both get status 3, but each names the setup call that
    // failed. --version is a plain line, compared as it stands.
    const Row rows[] = {
        // 001 answers after the 45 ms timeout, while 002 is asked: it is still 001's answer.
        {{"scan", "--port", link, "--model", "SLT", "--from", "0", "--to", "4", "--timeout", "45"}, "C", 0,
         {"001"}, "^Found 1 device among 5 addresses in [0-9.]+ s\n$"},
        {{"poll", "--port", impostor.Path, "--model", "SLT", "--address", "001", "--count", "1"}, "C", 6, {"777"},
         "^zorvex-cli: device 777 answered the request to device 001: ~777T01604001100479NND4\n$"},
        {{"scan", "--port", impostor.Path, "--model", "SLT", "--from", "1", "--to", "2"}, "ru_RU.UTF-8", 6, {},
         "^zorvex-cli: на запрос к устройству 001 ответило устройство 777: ~777T01604001100479NND4\n"
         "zorvex-cli: на запрос к устройству 002 ответило устройство 777: ~777T01604001100479NND4\n"
         "Найдено устройств: 0 из 2 адресов за [0-9.]+ с\n"
         "zorvex-cli: ответы не прошли проверку по адресам: 001, 002\n$"},
        {{"poll", "--port", "/dev/null", "--model", "SLT", "--address", "001", "--count", "1"}, "C", 3, {},
         "^zorvex-cli: port /dev/null: the line settings could not be set \\(SetCommState failed\\): is it a serial "
         "port\\?\n$"},
        {{"poll", "--port", "/tmp", "--model", "SLT", "--address", "001", "--count", "1"}, "C", 3, {},
         "^zorvex-cli: port /tmp: the port could not be set up \\(SetupComm failed\\): is it a serial port\\?\n$"},
        {{"--version"}, "C", 0, {"zorvex-cli 1.4.1"}, "^$"},
        {{"poll", "--port", link, "--model", "OV4", "--address", "001", "--count", "1"}, "C", 5, {},
         "^zorvex-cli: no answer from device 001 \\(check the address, the power, the bus\\)\n$"},
        {{"read", "calibration", "--port", link, "--model", "SLT", "--address", "001"}, "C", 2, {},
         "^zorvex-cli: model \"Сельта\" has no \"calibration\" to read\nUsage: zorvex-cli COMMAND --port PORT "
         "\\[options\\]; zorvex-cli --help\n$"},
        {{"send", "--port", link, "--raw", "#" + QString(100000, 'A')}, "C", 2, {},
         "^zorvex-cli: bad value of --raw \"#A+\": the request is longer than the longest frame of the protocol \\(89 "
         "characters with the checksum\\)\nUsage: zorvex-cli COMMAND --port PORT \\[options\\]; zorvex-cli --help\n$"},
    };
    for (const Row& row : rows) {
        // The trace is cut to 200 characters because one row carries a request of 100000
        // characters.
        SCOPED_TRACE(row.Args.join(' ').left(200).toStdString());
        const TRun run = RunCli(row.Args, row.Lang);
        EXPECT_EQ(run.Status, row.Status);
        QStringList printed;
        for (const QString& line : run.Out)
            printed << (line.startsWith('{') ? Json(line)["address"].toString() : line);
        EXPECT_EQ(printed, row.OutAddresses);
        // Each expected Err is a regular expression that anchors itself with ^ and $, so the whole
        // of stderr must match, not just a part of it.
        EXPECT_TRUE(QRegularExpression(row.Err).match(run.Err).hasMatch()) << run.Err.toStdString();
    }

    // A port another program holds, and answers that fail their check, in a
    // scan and in CSV whose columns do not wait for a sound answer.
    LockHolder holder(QFileInfo(link).canonicalFilePath());
    // The lock must really be held before the CLI runs, or the "in use" case would not be tested
    // at all.
    ASSERT_TRUE(holder.Locked);
    // A port locked by another process is a port error, status 3, and the message must name the
    // holder's PID as LockHolder reports it.
    const TRun busy = RunCli({"poll", "--port", link, "--model", "SLT", "--address", "001", "--count", "1"}, "C");
    EXPECT_EQ(busy.Status, 3);
    EXPECT_TRUE(QRegularExpression("^zorvex-cli: port .*vsim0: the port is in use by another program: .*\\(PID " +
                                   QString::number(holder.Pid) + "\\)\n$")
                    .match(busy.Err)
                    .hasMatch())
        << busy.Err.toStdString();
}

TEST_F(CliTest, FailedChecksAreReportedAsSuch)
{
    // With the simulator started this way, the answer from 001 fails its checksum. The scan
    // reports the frame, counts 0 found out of 1, lists the failed address and exits with 6.
    StartSim({"--fast", "--corrupt", "1", "--devices", "SLT:001"});
    const TRun scan = RunCli({"scan", "--port", Link(), "--model", "SLT", "--from", "1", "--to", "1"}, "C");
    EXPECT_EQ(scan.Status, 6);
    EXPECT_TRUE(scan.Out.isEmpty());
    EXPECT_TRUE(QRegularExpression("^zorvex-cli: answer with a wrong checksum: ~001T[^\n]*\n"
                                   "Found 0 devices among 1 address in [0-9.]+ s\n"
                                   "zorvex-cli: answers failed their check at the addresses: 001\n$")
                    .match(scan.Err)
                    .hasMatch())
        << scan.Err.toStdString();
    // Even when the only answer fails its check, CSV output still prints its header and one
    // record.
    const TRun csv =
        RunCli({"poll", "--port", Link(), "--model", "SLT", "--address", "001", "--count", "1", "--format", "csv"}, "C");
    EXPECT_EQ(csv.Status, 6);
    ASSERT_EQ(csv.Out.size(), 2);
    // The header is fixed by the model alone, so it is printed before any sound answer has
    // arrived.
    EXPECT_EQ(csv.Out[0], "time,model,address,response_ms,checksum_ok,ch1_sensor,ch1_limit,ch1_count,ch1_current,"
                          "ch1_pressure,ch1_level,ch1_depressurised,ch2_sensor,ch2_limit,ch2_count,ch2_current,"
                          "ch2_pressure,ch2_level,ch2_depressurised,frame");
    EXPECT_TRUE(csv.Out[1].contains(",Сельта,001,")) << csv.Out[1].toStdString();
    // The failed record has checksum_ok false and leaves every value cell empty, so the columns
    // still line up with the header.
    EXPECT_TRUE(csv.Out[1].contains(",false,,,,,,,,,,,,,,,")) << csv.Out[1].toStdString();
}

// The examples of the README and of the manual page, each a command line to
// run as written.
QList<QStringList> DocumentedExamples()
{
    // The examples from the two documents are collected in order; a file that cannot be opened
    // adds none, and the test's minimum of ten then fails.
    QList<QStringList> examples;
    // Splits on spaces, removes single quotes around a whole word, and drops the first word, the
    // program name, so that what remains is the argument list.
    auto words = [](const QString& line) {
        QStringList out;
        for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
            out << (word.startsWith('\'') && word.endsWith('\'') ? word.mid(1, word.size() - 2) : word);
        return out.mid(1);
    };
    QFile readme(QStringLiteral(ZORVEX_SOURCE_DIR "/README.md"));
    // Only lines indented by four spaces and starting with the command are taken, which are the
    // README's code-block lines.
    if (readme.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n'))
            if (line.startsWith("    zorvex-cli "))
                examples << words(line.trimmed());
    QFile man(QStringLiteral(ZORVEX_SOURCE_DIR "/packaging/man/zorvex-cli.1"));
    // Only the text from the EXAMPLES section on is searched. The roff escapes for a hyphen and an
    // apostrophe are turned back into plain characters before splitting.
    if (man.open(QIODevice::ReadOnly)) {
        const QString page = QString::fromUtf8(man.readAll());
        for (QString line : page.mid(page.indexOf(".SH EXAMPLES")).split('\n'))
            if (line.startsWith("zorvex\\-cli "))
                examples << words(line.replace("\\-", "-").replace("\\(aq", "'"));
    }
    return examples;
}

// Every example works against the simulator as scripts/run.sh starts it.
TEST_F(CliTest, DocumentedExamplesWorkAsWritten)
{
    StartSim();
    const QList<QStringList> examples = DocumentedExamples();
    ASSERT_GE(examples.size(), 10);
    // args is taken by value so that replaceInStrings can change it. Only a word that is exactly
    // vsim0 is replaced, so a longer word that contains it is left alone.
    for (QStringList args : examples) {
        SCOPED_TRACE(args.join(' ').toStdString());
        args.replaceInStrings(QRegularExpression("^vsim0$"), Link());
        const TRun run = RunCli(args, "C");
        EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
        // Each example must print at least one line to stdout as well as exit with 0.
        EXPECT_FALSE(run.Out.isEmpty());
    }
}

} // namespace
