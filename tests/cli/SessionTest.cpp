// The engine's rules as the command line meets them, on a scripted line.
#include "cli/Session.h"
#include "cli/Messages.h"
#include "support/FakePort.h"
#include "support/Frames.h"

#include <gtest/gtest.h>

namespace {

using cli::TCommand;
using devices::TDeviceKind;

// A status answer from address 001 with its sum added by WithSum, fed after the echo of a poll.
const QByteArray Answer = WithSum("~001T000100020003000400050006");

// The line has been quiet as long as a held request waits for: it goes out.
void Settle(cli::TCliSession& session)
{
    if (session.Engine().HoldingBack())
        session.QuietTimeout();
}

// Fixture with one session on port whose printed lines go to out and whose messages go to err.
class SessionTest : public ::testing::Test {
protected:
    // Russian messages, the language of the expected texts below.
    void SetUp() override { cli::SetEnglish(false); }
    // Defaults to port "fake", address 001 and Olvin4; each test changes only what it needs.
    cli::TOptions Options(TCommand command, TDeviceKind kind = TDeviceKind::Olvin4)
    {
        cli::TOptions o;
        o.Command = command;
        o.Port = "fake";
        o.Kind = kind;
        o.Address = "001";
        return o;
    }

    FakePort port;
    QStringList out, err;
    // Declared after port, out and err, so the lambdas and the port pointer it is built with refer
    // to members already constructed.
    cli::TCliSession session{[this](const QString& s) { out << s; }, [this](const QString& s) { err << s; }, &port};
};

// Poll, read and send: four resends after the first send, then the cause
// decides the status; poll stops after --count answers.
TEST_F(SessionTest, RunsEndWithTheStatusOfWhatTheLineDid)
{
    // The adapter echoes each frame, so receiving the written frame stands for the echo.
    const QByteArray poll = devices::MakeFrame("#1001T");
    struct Row {
        TCommand Command;
        bool Echo;
        int Status;
        QString Error;
    };
    const Row rows[] = {
        {TCommand::Poll, false, cli::ExitNoEcho, "zorvex-cli: нет эха от адаптера (проверьте порт, адаптер, проводку)"},
        {TCommand::Poll, true, cli::ExitNoAnswer,
         "zorvex-cli: нет ответа от устройства 001 (проверьте адрес, питание, шину)"},
        {TCommand::Send, true, cli::ExitNoAnswer,
         "zorvex-cli: нет ответа от устройства 001 (проверьте адрес, питание, шину)"},
    };
    // A fresh line and session per row keep the writes and messages of one row out of the next.
    for (const Row& row : rows) {
        FakePort line;
        err.clear();
        cli::TOptions o = Options(row.Command);
        o.Raw = "#1001T";
        o.Count = 1; // without a count polling outlasts a silent device
        cli::TCliSession run([](const QString&) {}, [this](const QString& s) { err << s; }, &line);
        ASSERT_TRUE(run.Start(o));
        // Five timeouts: the first send and four resends. Without an echo the adapter is blamed,
        // with an echo but no answer the device, each with its own exit status.
        for (int i = 0; i < 5; ++i) {
            if (row.Echo)
                line.Receive(poll);
            run.ResponseTimeout();
        }
        EXPECT_TRUE(run.Finished());
        EXPECT_EQ(run.ExitStatus(), row.Status);
        EXPECT_EQ(line.Written, QByteArrayList(5, poll));
        EXPECT_EQ(err, QStringList{row.Error});
        EXPECT_FALSE(PollActive);
    }

    // Count 2 on the fixture's session: echo, answer and CR make one reading.
    cli::TOptions o = Options(TCommand::Poll);
    o.Count = 2;
    ASSERT_TRUE(session.Start(o));
    port.Receive(poll + Answer + '\r');
    // The timeout resends the request, hence three frames written for two printed answers.
    session.ResponseTimeout(); // a lost answer is resent, not counted
    port.Receive(poll + Answer + '\r');
    EXPECT_TRUE(session.Finished());
    EXPECT_EQ(session.ExitStatus(), cli::ExitOk);
    EXPECT_EQ(out.size(), 2);
    EXPECT_EQ(port.Written.size(), 3);
}

// A silent address costs its tries and no more; exactly the addresses that
// answer are printed, and the summary counts them.
TEST_F(SessionTest, ScanAsksEachAddressItsTriesAndListsThoseThatAnswer)
{
    cli::TOptions o = Options(TCommand::Scan, TDeviceKind::Selta);
    o.From = 1;
    o.To = 3;
    o.Tries = 2;
    ASSERT_TRUE(session.Start(o));
    const QByteArray ask1 = devices::MakeFrame("#SLT001T");
    const QByteArray ask2 = devices::MakeFrame("#SLT002T");
    const QByteArray ask3 = devices::MakeFrame("#SLT003T");
    // Address 001 echoes but never answers, spending both tries; the next request may be held
    // until the line is quiet, hence Settle.
    port.Receive(ask1);
    session.ResponseTimeout();
    port.Receive(ask1);
    session.ResponseTimeout();
    Settle(session);
    // 002 answers at its first try, so it costs one request.
    port.Receive(ask2 + WithSum("~002T01604001100479NN") + '\r');
    Settle(session);
    port.Receive(ask3);
    session.ResponseTimeout();
    port.Receive(ask3);
    session.ResponseTimeout();
    // 2 + 1 + 2 = 5 requests for the three addresses.
    EXPECT_EQ(port.Written, (QByteArrayList{ask1, ask1, ask2, ask3, ask3}));
    ASSERT_TRUE(session.Finished());
    EXPECT_EQ(session.ExitStatus(), cli::ExitOk);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].contains("\"address\":\"002\"")) << out[0].toStdString();
    ASSERT_EQ(err.size(), 1);
    EXPECT_TRUE(err[0].startsWith("Найдено устройств: 1 из 3 адресов за ")) << err[0].toStdString();

    // Nobody at all: the echo tells the adapter from the bus.
    for (const bool echo : {false, true}) {
        FakePort line;
        cli::TCliSession quiet([](const QString&) {}, [](const QString&) {}, &line);
        o.Tries = 1;
        ASSERT_TRUE(quiet.Start(o));
        for (int i = 0; i < 3; ++i) {
            Settle(quiet);
            // Echoing the last written frame makes the line look alive: with the echo the verdict
            // is no answer, without it no echo.
            if (echo)
                line.Receive(line.Written.last());
            quiet.ResponseTimeout();
        }
        ASSERT_TRUE(quiet.Finished());
        EXPECT_EQ(quiet.ExitStatus(), echo ? cli::ExitNoAnswer : cli::ExitNoEcho);
    }
}

// A read takes only the answer it asked for, with a sound checksum; the
// identification answer goes without one, as on the panel.
TEST_F(SessionTest, ReadChecksTheAnswerItGets)
{
    struct Row {
        TDeviceKind Kind;
        cli::TReadWhat What;
        QByteArray Answer;
        int Status;
    };
    // Rows: a sound answer; the same text with "00" appended instead of its computed sum; a
    // settings answer to a statistics read, not what was asked; an Olvin3M version answer taken
    // without a sum; an Olvin4 settings read, which Start refuses with a usage status.
    const Row rows[] = {
        {TDeviceKind::Selta, cli::TReadWhat::Settings, WithSum("~001u0160400050110048020001"), cli::ExitOk},
        {TDeviceKind::Selta, cli::TReadWhat::Settings, "~001u016040005011004802000100", cli::ExitBadAnswer},
        {TDeviceKind::Selta, cli::TReadWhat::Statistics, WithSum("~001u0160400050110048020001"), cli::ExitBadAnswer},
        {TDeviceKind::Olvin3M, cli::TReadWhat::Version, "~001A1234v2.07xx", cli::ExitOk},
        {TDeviceKind::Olvin4, cli::TReadWhat::Settings, QByteArray(), cli::ExitUsage},
    };
    for (const Row& row : rows) {
        QStringList printed;
        FakePort line;
        cli::TCliSession run([&](const QString& s) { printed << s; }, [](const QString&) {}, &line);
        cli::TOptions o = Options(TCommand::Read, row.Kind);
        o.What = row.What;
        // An answer is delivered only if Start accepts the options; a refused start prints
        // nothing, matching that row's empty Answer.
        if (run.Start(o))
            line.Receive(row.Answer + '\r');
        ASSERT_TRUE(run.Finished());
        EXPECT_EQ(run.ExitStatus(), row.Status) << row.Answer.constData();
        EXPECT_EQ(printed.size(), row.Answer.isEmpty() ? 0 : 1);
    }
}

// What answered is checked: another address's answer is no answer of the one
// asked, a corrupt one is a failed check, a late answer is credited to its own
// address only, and CSV columns do not wait for a readable answer.
TEST_F(SessionTest, AnswersAreTakenForWhatTheyAre)
{
    // Answers from 001, 002 and 777; corrupt carries "00" where its sum should be.
    const QByteArray slt001 = WithSum("~001T01604001100479NN");
    const QByteArray slt002 = WithSum("~002T01604001100479NN");
    const QByteArray slt777 = WithSum("~777T01604001100479NN");
    const QByteArray corrupt = "~001T01604001100479NN00";
    const QByteArray silence; // the echo, then the response timer runs out
    struct Row {
        const char* Name;
        TCommand Command;
        cli::TFormat Format;
        int From, To, Tries;
        QByteArrayList Steps;
        bool Finished;
        int Status;
        QStringList OutStarts; // the start of each line printed
        QStringList Err;       // the start of each message
        int Written;
    };
    // The endless poll writes 7 frames, one per step and one after 001 answers again, since
    // polling goes on. In the late scan row 001's answer is credited to 001 only, so both
    // addresses are found. In the CSV row the header is printed before any readable answer, then a
    // row for the corrupt one.
    const Row rows[] = {
        {"poll: another address answers",
         TCommand::Poll, cli::TFormat::Json, 0, 0, 1, {slt777}, true, cli::ExitBadAnswer,
         {"{\"time\""},
         {"zorvex-cli: на запрос к устройству 001 ответило устройство 777: ~777T01604001100479NN"}, 1},
        {"poll: a corrupt answer, CSV columns from the start",
         TCommand::Poll, cli::TFormat::Csv, 0, 0, 1, {corrupt}, true, cli::ExitBadAnswer,
         {"time,model,address,response_ms,checksum_ok,ch1_sensor,ch1_limit,ch1_count,ch1_current,ch1_pressure,"
          "ch1_level,ch1_depressurised,ch2_sensor,",
          "2026"},
         {"zorvex-cli: ответ с неверной контрольной суммой: ~001T01604001100479NN00"}, 1},
        {"poll without end: a silent device is waited for",
         TCommand::Poll, cli::TFormat::Json, 0, 0, 0, {silence, silence, silence, silence, silence, slt001}, false,
         cli::ExitOk, {"{\"time\""},
         {"zorvex-cli: нет ответа от устройства 001 (проверьте адрес, питание, шину); опрос продолжается",
          "zorvex-cli: устройство 001 снова отвечает"}, 7},
        {"scan: one address answers for all",
         TCommand::Scan, cli::TFormat::Json, 1, 2, 1, {slt777, slt777}, true, cli::ExitBadAnswer, {},
         {"zorvex-cli: на запрос к устройству 001 ответило устройство 777: ",
          "zorvex-cli: на запрос к устройству 002 ответило устройство 777: ", "Найдено устройств: 0 из 2 адресов за ",
          "zorvex-cli: ответы не прошли проверку по адресам: 001, 002"}, 2},
        {"scan: a corrupt answer",
         TCommand::Scan, cli::TFormat::Json, 1, 1, 1, {corrupt}, true, cli::ExitBadAnswer, {},
         {"zorvex-cli: ответ с неверной контрольной суммой: ", "Найдено устройств: 0 из 1 адреса за ",
          "zorvex-cli: ответы не прошли проверку по адресам: 001"}, 1},
        {"scan: a corrupt answer, then a sound one on the second try",
         TCommand::Scan, cli::TFormat::Json, 1, 1, 2, {corrupt, slt001}, true, cli::ExitOk,
         {"{\"time\":"}, {"zorvex-cli: ответ с неверной контрольной суммой: ", "Найдено устройств: 1 из 1 адреса за "}, 2},
        {"scan: 001 answers late, while 002 is asked",
         TCommand::Scan, cli::TFormat::Json, 1, 2, 1, {silence, slt001, slt002}, true, cli::ExitOk,
         {"{\"time\":", "{\"time\":"}, {"Найдено устройств: 2 из 2 адресов за "}, 3},
    };
    // Each step settles the engine, echoes the last written frame, then lets the response timer
    // run out on an empty step or delivers the answer with CR.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        FakePort line;
        QStringList printed, said;
        cli::TCliSession run([&](const QString& s) { printed << s; }, [&](const QString& s) { said << s; }, &line);
        cli::TOptions o = Options(row.Command, TDeviceKind::Selta);
        o.Format = row.Format;
        // Poll rows take Tries as their count too; 0 in the endless row leaves no count, so that
        // run never finishes.
        o.Count = row.Tries;
        o.From = row.From;
        o.To = row.To;
        o.Tries = row.Tries;
        ASSERT_TRUE(run.Start(o));
        for (const QByteArray& step : row.Steps) {
            ASSERT_FALSE(run.Finished());
            Settle(run);
            line.Receive(line.Written.last());
            if (step.isEmpty())
                run.ResponseTimeout();
            else
                line.Receive(step + '\r');
        }
        // The status is checked only for runs that finish.
        EXPECT_EQ(run.Finished(), row.Finished);
        if (row.Finished) {
            EXPECT_EQ(run.ExitStatus(), row.Status);
        }
        ASSERT_EQ(printed.size(), row.OutStarts.size()) << printed.join('\n').toStdString();
        for (qsizetype i = 0; i < printed.size(); ++i)
            EXPECT_TRUE(printed[i].startsWith(row.OutStarts[i])) << printed[i].toStdString();
        ASSERT_EQ(said.size(), row.Err.size()) << said.join('\n').toStdString();
        for (qsizetype i = 0; i < said.size(); ++i)
            EXPECT_TRUE(said[i].startsWith(row.Err[i])) << said[i].toStdString();
        EXPECT_EQ(line.Written.size(), row.Written);
    }
}

} // namespace
