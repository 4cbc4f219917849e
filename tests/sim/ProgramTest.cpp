/*
 * Runs the zorvex-sim executable as a separate process and checks it only from outside: the link
 * path it prints, answers read through that link in raw mode, its handling of SIGTERM, SIGUSR1 and
 * SIGUSR2, how it names and removes links, and its exit status for bad options. TSimProcess starts
 * the program and kills it on destruction if it still runs. WaitForPort returns the next line of
 * standard output, which each test expects to be a published link path. OpenRaw, Exchange and
 * ReadLines form the serial path: a request built by simtest::Request is written, and bytes are
 * read until two carriage returns have come, which the tests split into the request given back and
 * the answer after it. kGuardMs bounds every wait, so a hung simulator fails a test instead of
 * stalling it.
 */
#include "support/SimTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#ifndef ZORVEX_SIM_BINARY
#error "ZORVEX_SIM_BINARY must name the zorvex-sim executable"
#endif

using simtest::Request;
using simtest::ValidAnswer;

namespace {

// A guard against a hung simulator, not a measure of its speed.
constexpr int kGuardMs = 10000;

class TSimProcess {
public:
    // The process is started without waiting; a failed start only shows later, as an empty result
    // from WaitForPort.
    explicit TSimProcess(const QStringList& args)
    {
        FProcess.setProgram(ZORVEX_SIM_BINARY);
        FProcess.setArguments(args);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start();
    }
    ~TSimProcess()
    {
        // Only a process still running is killed, so a test that already terminated it and checked
        // its exit code is not disturbed.
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(kGuardMs);
        }
    }
    // The published link, once the simulator serves.
    QString WaitForPort()
    {
        // waitForReadyRead can return with part of a line, so this loops until a whole line is
        // buffered; it gives up with an empty string when no data comes within the guard.
        while (!FProcess.canReadLine())
            if (!FProcess.waitForReadyRead(kGuardMs))
                return {};
        return QString::fromLocal8Bit(FProcess.readLine()).trimmed();
    }
    QProcess& Process() { return FProcess; }

private:
    QProcess FProcess;
};

// O_NOCTTY keeps the terminal from becoming the test's controlling terminal; cfmakeraw stops echo
// and line-end translation on this side, so bytes arrive as sent. Only a failed open is reported,
// as a negative descriptor.
int OpenRaw(const QString& path)
{
    const int fd = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fd;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads until lines CRs have come, or the guard runs out.
QByteArray ReadLines(int fd, int lines)
{
    QByteArray got;
    // Partial reads pile up in got until two CRs are in it; a poll timeout or a read of zero or
    // less ends the loop early and returns whatever came.
    while (got.count('\r') < lines) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kGuardMs) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

QByteArray Exchange(int fd, const QByteArray& body)
{
    const QByteArray request = Request(body);
    // A short write fails the test but is not retried.
    EXPECT_EQ(write(fd, request.constData(), request.size()), request.size());
    return ReadLines(fd, 2);
}

} // namespace

TEST(ZorvexSim, ServesAPseudoTerminalAndRemovesItsLinkOnSigterm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder does not exist yet, so the test also checks that the simulator creates it.
    const QString ports = dir.filePath("ports"); // created by the simulator
    TSimProcess sim({"--dir", ports, "--print-port", "--devices", "SLT:001,1:002"});
    const QString link = sim.WaitForPort();
    // In an empty folder the first free name is vsim0; the simulator's stderr is shown if it is
    // not.
    ASSERT_EQ(link, ports + "/vsim0") << sim.Process().readAllStandardError().constData();
    ASSERT_TRUE(QFileInfo(link).isSymLink());

    int fd = OpenRaw(link);
    ASSERT_GE(fd, 0) << strerror(errno);
    const QByteArray got = Exchange(fd, "#SLT001T");
    const QByteArray request = Request("#SLT001T");
    ASSERT_TRUE(got.startsWith(request)) << got.constData();
    const QByteArray answer = got.mid(request.size());
    EXPECT_TRUE(ValidAnswer(answer)) << answer.constData();
    // The answer repeats the address and command letter of the request; the second exchange
    // reaches the device given as 1:002.
    EXPECT_TRUE(answer.startsWith("~001T"));
    EXPECT_TRUE(Exchange(fd, "#1002T").contains("~002T"));

    // The program closes the port and opens it again: the simulator still serves.
    close(fd);
    fd = OpenRaw(link);
    ASSERT_GE(fd, 0);
    // The body has the same length as "#SLT001T", so the same offset skips the returned request.
    EXPECT_TRUE(ValidAnswer(Exchange(fd, "#SLT001u").mid(request.size())));
    close(fd);

    sim.Process().terminate(); // SIGTERM
    ASSERT_TRUE(sim.Process().waitForFinished(kGuardMs));
    EXPECT_EQ(sim.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.Process().exitCode(), 0);
    // exists follows the link, so a dangling link would pass it; isSymLink catches that case.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

TEST(ZorvexSim, TakesTheFirstFreeNameAndReplacesADanglingLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // vsim0 leads to an existing file and must be skipped, while vsim1 leads to a missing one in
    // the folder.
    ASSERT_EQ(symlink("/dev/null", dir.filePath("vsim0").toLocal8Bit().constData()), 0); // alive: keep
    ASSERT_EQ(symlink(dir.filePath("gone").toLocal8Bit().constData(), dir.filePath("vsim1").toLocal8Bit().constData()),
              0); // dangling: may go
    TSimProcess sim({"--dir", dir.path(), "--print-port", "--fast", "--log"});
    const QString link = sim.WaitForPort();
    ASSERT_EQ(link, dir.filePath("vsim1"));
    const int fd = OpenRaw(link);
    ASSERT_GE(fd, 0);
    // Default devices: one of each model at 001.
    for (const QByteArray& body :
         {QByteArray("#OV3001T"), QByteArray("#SLT001T"), QByteArray("#1001T"), QByteArray("#TRV001T")}) {
        const QByteArray got = Exchange(fd, body);
        EXPECT_TRUE(ValidAnswer(got.mid(Request(body).size()))) << body.constData();
    }
    close(fd);
    sim.Process().terminate();
    ASSERT_TRUE(sim.Process().waitForFinished(kGuardMs));
    EXPECT_EQ(sim.Process().exitCode(), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("vsim0")).isSymLink()) << "another's live link stays";
    EXPECT_FALSE(QFileInfo(dir.filePath("vsim1")).isSymLink());
    // With --log each exchange is written to stderr as request -> answer; it is read after exit,
    // so nothing is still pending.
    const QByteArray log = sim.Process().readAllStandardError();
    EXPECT_TRUE(log.contains("#SLT001TFB -> ~001T")) << log.constData();
}

// Status 2, as the manual page says, for an unknown option too; a port that
// cannot be published (the folder below) would also give 2, so every row but
// the last names a fault that is found before.
TEST(ZorvexSim, RefusesBadOptionsWithStatus2)
{
    // Each row is run with an unpublishable --dir; the empty row has no option fault, so only the
    // folder makes it fail.
    for (const QStringList& args :
         {QStringList{"--drop", "1.5"}, QStringList{"--devices", "XYZ:001"}, QStringList{"--devices", "SLT:001,SLT:001"},
          QStringList{"--baud", "fast"}, QStringList{"--unplug", "0"}, QStringList{"--unplug", "1,x"},
          QStringList{"--serial", "a/b"}, QStringList{"--frobnicate"}, QStringList{"-x"}, QStringList{}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.start(ZORVEX_SIM_BINARY, args + QStringList{"--dir", "/nonexistent/never"});
        ASSERT_TRUE(p.waitForFinished(kGuardMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(error.startsWith("zorvex-sim: ")) << error.toStdString();
        // The option's name without its leading dashes must appear in the message, for example
        // drop for --drop.
        if (!args.isEmpty()) {
            EXPECT_TRUE(error.contains(QString(args[0]).remove(QRegularExpression("^-+")))) << error.toStdString();
        }
    }
}

namespace {

// Where a link leads, or empty when it leads nowhere.
QString Target(const QString& link) { return QFileInfo(link).canonicalFilePath(); }

// True once the other side has hung up on fd.
bool HungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kGuardMs) <= 0)
        return false;
    char c;
    // A hang-up shows as POLLHUP or as a read that returns zero or an error; a read that gets a
    // byte counts as no hang-up.
    return (p.revents & POLLHUP) || read(fd, &c, 1) <= 0;
}

} // namespace

TEST(ZorvexSim, PlaysAPulledAdapterAndItsReturnUnderTheSameStableLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // --serial sets the name of the stable link under by-id.
    TSimProcess sim({"--dir", dir.path(), "--print-port", "--fast", "--serial", "T7"});
    const QString link = sim.WaitForPort();
    ASSERT_EQ(link, dir.filePath("vsim0"));
    const QString stable = dir.filePath("by-id/zorvex-sim-T7");
    // Resolved targets are compared, so both links must lead to the same terminal.
    ASSERT_EQ(Target(stable), Target(link));
    int fd = OpenRaw(link);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ValidAnswer(Exchange(fd, "#SLT001T").mid(Request("#SLT001T").size())));

    // SIGUSR1 drops the port: the open descriptor sees a hang-up and both links are removed.
    kill(sim.Process().processId(), SIGUSR1); // pulled
    EXPECT_TRUE(HungUp(fd));
    close(fd);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo(stable).isSymLink());

    // Meanwhile another port took the name, as ttyUSB0 becomes ttyUSB1.
    ASSERT_EQ(symlink("/dev/null", link.toLocal8Bit().constData()), 0);
    kill(sim.Process().processId(), SIGUSR2); // plugged in again
    const QString again = sim.WaitForPort();
    ASSERT_EQ(again, dir.filePath("vsim1"));
    EXPECT_EQ(Target(stable), Target(again));
    fd = OpenRaw(again);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ValidAnswer(Exchange(fd, "#SLT001T").mid(Request("#SLT001T").size())));
    close(fd);

    sim.Process().terminate();
    ASSERT_TRUE(sim.Process().waitForFinished(kGuardMs));
    EXPECT_EQ(sim.Process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo(again).isSymLink());
    EXPECT_FALSE(QFileInfo(dir.filePath("by-id")).exists()) << "the empty by-id folder goes with it";
}

TEST(ZorvexSim, UnplugsAndPlugsInAgainByItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With --unplug the simulator drops and publishes the port again by itself, printing the link
    // each time it comes back.
    TSimProcess sim({"--dir", dir.path(), "--print-port", "--fast", "--unplug", "0.5,0.2"});
    const QString link = sim.WaitForPort();
    ASSERT_FALSE(link.isEmpty());
    // On a busy machine the first unplug may come before this open.
    if (const int fd = OpenRaw(link); fd >= 0) {
        EXPECT_TRUE(HungUp(fd));
        close(fd);
    }
    EXPECT_EQ(sim.WaitForPort(), link) << "back under its name";
    // Without --serial the stable name ends in the simulator's process id.
    const QString stable = dir.filePath("by-id/zorvex-sim-" + QString::number(sim.Process().processId()));
    EXPECT_EQ(Target(stable), Target(link));
}
