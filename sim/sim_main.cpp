// zorvex-sim: devices of the four models on a pseudo-terminal that the program
// sees as a serial port.

#include "port/VirtualPorts.h"
#include "sim/Bus.h"
#include "sim/Line.h"
#include "sim/Motion.h"
#include "sim/Publish.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Monotonic microseconds, so wall-clock changes never shift the schedule, the pacing or the quiet
// window.
long long NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

// Every command-line and startup failure ends with status 2.
[[noreturn]] void Fail(const QString& text)
{
    std::fprintf(stderr, "zorvex-sim: %s\n", qPrintable(text));
    std::exit(2);
}

// An option that is not given leaves the default share in place and counts as valid; a given one
// must parse and lie in 0..1.
bool ParseShare(const QCommandLineParser& p, const QString& name, double& share)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    share = p.value(name).toDouble(&ok);
    return ok && share >= 0 && share <= 1;
}

// Speeds not listed here fall back to 19200, the same speed PlugIn sets on a fresh port.
int BaudOf(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 19200;
    }
}

// Non-printable bytes become upper-case hex escapes, so a CR prints as \x0D.
QByteArray Printable(const QByteArray& bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            out += c;
        else
            out += "\\x" + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

void LogExchange(const sim::TExchange& e)
{
    QByteArray line = QDateTime::currentDateTime().toString("HH:mm:ss.zzz").toLatin1() + ' ' + Printable(e.Request);
    if (e.Dropped)
        line += " -> (dropped)";
    else if (e.Answer.isEmpty())
        line += " -> (no answer)";
    else
        line += " -> " + Printable(e.Answer.chopped(1));
    // Each flag that is set appends a bracketed tag, in this fixed order.
    for (const auto& [on, name] : {std::pair{e.Corrupted, "corrupt"}, std::pair{e.Noisy, "noise"},
                                   std::pair{e.Split, "split"}, std::pair{e.Late, "late"}})
        if (on)
            line += QByteArray(" [") + name + ']';
    std::fprintf(stderr, "%s\n", line.constData());
}

// Loops over short writes and retries after EINTR; any other failure drops the rest of the bytes
// silently.
void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nobody reads the port (EAGAIN with a full queue, EIO): the line just
        // carries the characters into the void.
        return;
    }
}

// The simulator's end of the line: a pseudo-terminal published as a port,
// which it can pull out and plug in again as a technician does with a USB
// adapter: the program's side hangs up and the link vanishes; plugged in, a
// new pseudo-terminal is published, under the stable link of the same name.
struct TPlug {
    // Master is -1 whenever unplugged, and In() tests exactly that, so poll then ignores the
    // descriptor slot.
    int Master = -1;
    int Slave = -1;
    QString SlaveName;
    QString Link;
    QString StableLink;
    bool In() const { return Master >= 0; }
};

bool PlugIn(TPlug& plug, const QString& dir, const QString& stableName, QString& error)
{
    // The master is non-blocking, so reads in Serve return EAGAIN rather than stall the loop.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = QString("pseudo-terminal: %1").arg(std::strerror(errno));
        if (master >= 0)
            close(master);
        return false;
    }
    const QString slaveName = QString::fromLocal8Bit(ptsname(master));
    // Holding the slave open ourselves keeps the master from hanging up when the
    // program closes the port, so poll never spins on POLLHUP between sessions.
    const int slave = open(slaveName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = QString("%1: %2").arg(slaveName, std::strerror(errno));
        close(master);
        return false;
    }
    // Raw mode means the bytes pass through unaltered; the 19200 speed is only a starting point
    // that the program may change.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(slave, TCSANOW, &tio);

    const QString link = sim::PublishLink(dir, slaveName);
    QString stable;
    // The stable link is made only after the plain link succeeds, and if it fails the plain link
    // is removed again, so a failure leaves neither behind.
    if (!link.isEmpty() && !stableName.isEmpty()) {
        stable = sim::PublishStableLink(QDir(dir).filePath(zorvex::ByIdFolder), stableName, slaveName);
        if (stable.isEmpty())
            sim::UnpublishLink(link, slaveName);
    }
    if (link.isEmpty() || (!stableName.isEmpty() && stable.isEmpty())) {
        error = QString("cannot publish the port in %1: %2").arg(dir, std::strerror(errno));
        close(slave);
        close(master);
        return false;
    }
    // The plug is filled in only on success; on failure it keeps its unplugged state.
    plug = {master, slave, slaveName, link, stable};
    return true;
}

void Unplug(TPlug& plug)
{
    if (!plug.In())
        return;
    // Links are removed before the descriptors are closed, and plug is then reset so In() reports
    // false.
    if (!plug.StableLink.isEmpty())
        sim::UnpublishLink(plug.StableLink, plug.SlaveName);
    sim::UnpublishLink(plug.Link, plug.SlaveName);
    close(plug.Slave);
    close(plug.Master);
    plug = {};
}

// "AFTER[,DOWN]" in seconds; DOWN is 2 when left out.
bool ParseUnplug(const QString& text, double& after, double& down)
{
    // "5" gives AFTER 5 and DOWN 2, "5,1" gives DOWN 1, and "5,1,2" or any value at or below 0 is
    // rejected.
    const QStringList parts = text.split(',');
    bool okAfter = false;
    bool okDown = true;
    after = parts.value(0).toDouble(&okAfter);
    down = parts.size() == 2 ? parts[1].toDouble(&okDown) : 2.0;
    return parts.size() <= 2 && okAfter && okDown && after > 0 && down > 0;
}

// What the command line asks of the simulator.
struct TSimOptions {
    // Overwritten by ParseDevices only when --devices is given.
    std::vector<sim::TDeviceSpec> Devices = sim::DefaultDevices();
    sim::TFaultShares Faults;
    qulonglong Seed = 1;
    int Baud = 0; // 0: the speed the program set
    int Turnaround = 3;
    bool Fast = false;
    double UnplugAfter = 0; // 0: no unplug played on a schedule
    double UnplugDown = 0;
    QString StableName;
    // Seconds; main turns this into milliseconds for TMotion.
    double Cycle = 60;
    // Empty when the option is absent, as is SilentFrom.
    QByteArray RefuseWrite;
    QByteArray SilentFrom;
    bool Still = false;
    bool Log = false;
    bool PrintPort = false;
    QString Dir = QString(zorvex::VirtualPortDir);
};

void DefineOptions(QCommandLineParser& p)
{
    p.setApplicationDescription("Simulated RS-485 line with devices of the four models, on a pseudo-terminal.");
    p.addHelpOption();
    p.addOptions({
        {"devices", "Devices as MODEL:ADDRESS,... (models OV3, SLT, 1, TRV); default one of each at 001.", "list"},
        {"dir", QString("Directory for the port link (default %1).").arg(zorvex::VirtualPortDir), "dir"},
        {"baud", "Pace at this line speed (8N1); default: the speed the program set on the port.", "bits/s"},
        {"turnaround", "Device turnaround delay in ms when pacing (default 3).", "ms"},
        {"fast", "No pacing: answer as fast as possible."},
        {"drop", "Share 0..1 of answers dropped.", "share"},
        {"corrupt", "Share of answers with a wrong checksum.", "share"},
        {"split", "Share of answers written in several pieces.", "share"},
        {"noise", "Share of answers with stray bytes before \"~\".", "share"},
        {"late", QString("Share of answers sent late (%1 ms).").arg(sim::TBus::LateMs), "share"},
        {"seed", "Seed of live values and faults (default 1).", "n"},
        {"refuse-write",
         "Every device answers a request whose command (after model and address) begins with CMD, such as U05, W1 "
         "or U3, with its status and keeps what it holds: a refused write.",
         "cmd"},
        {"silent-from", "Every device falls silent from the first request whose command begins with CMD.", "cmd"},
        {"still", "Keep every value and state still: no drift, no noise, no fault states."},
        {"cycle", "Seconds in which each model shows each of its fault states once (default 60).", "seconds"},
        {"log", "One line per exchange on stderr."},
        {"print-port", "Print the link's path on stdout once serving, and again after each re-plug; at the end the "
                       "number of requests that arrived while an answer was still on the line (\"collisions N\")."},
        {"unplug",
         "Play a pulled USB adapter: AFTER seconds into serving, and again after each re-plug, the port vanishes "
         "for DOWN seconds (default 2). SIGUSR1 pulls it and SIGUSR2 plugs it back at any time.",
         "after[,down]"},
        {"serial",
         QString("Serial number of the simulated adapter: it keeps the stable link %1/zorvex-sim-SERIAL across "
                 "re-plugs (default with --unplug: the process number).")
             .arg(zorvex::ByIdFolder),
         "serial"},
    });
}

TSimOptions ReadOptions(const QCommandLineParser& p)
{
    TSimOptions o;
    QString error;
    if (p.isSet("devices") && !sim::ParseDevices(p.value("devices"), o.Devices, error))
        Fail("--devices: " + error);
    for (const auto& [name, share] : {std::pair<QString, double*>{"drop", &o.Faults.Drop},
                                      {"corrupt", &o.Faults.Corrupt},
                                      {"split", &o.Faults.Split},
                                      {"noise", &o.Faults.Noise},
                                      {"late", &o.Faults.Late}})
        if (!ParseShare(p, name, *share))
            Fail(QString("--%1: a share from 0 to 1 is expected").arg(name));
    bool ok = true;
    // A seed that is given but does not parse clears ok, and the check below ends the run.
    o.Seed = p.isSet("seed") ? p.value("seed").toULongLong(&ok) : 1;
    if (!ok)
        Fail("--seed: a whole number is expected");
    o.Baud = p.isSet("baud") ? p.value("baud").toInt(&ok) : 0;
    // Baud 0 is kept only when the option is absent, so an explicit "--baud 0" or any value under
    // 50 fails.
    if (!ok || o.Baud < 0 || (p.isSet("baud") && o.Baud < 50))
        Fail("--baud: a line speed in bits/s is expected");
    o.Turnaround = p.isSet("turnaround") ? p.value("turnaround").toInt(&ok) : 3;
    if (!ok || o.Turnaround < 0)
        Fail("--turnaround: milliseconds are expected");
    o.Fast = p.isSet("fast");
    if (p.isSet("unplug") && !ParseUnplug(p.value("unplug"), o.UnplugAfter, o.UnplugDown))
        Fail("--unplug: seconds AFTER[,DOWN] above 0 are expected");
    if (p.isSet("serial") || p.isSet("unplug")) {
        const QString serial =
            p.isSet("serial") ? p.value("serial") : QString::number(QCoreApplication::applicationPid());
        if (serial.isEmpty() || serial.contains(QRegularExpression("[^A-Za-z0-9_.-]")))
            Fail("--serial: letters, digits, \"_\", \".\" and \"-\" are expected");
        o.StableName = "zorvex-sim-" + serial;
    }
    // Fractional seconds are accepted, but never less than 1.
    o.Cycle = p.isSet("cycle") ? p.value("cycle").toDouble(&ok) : 60;
    if (!ok || o.Cycle < 1)
        Fail("--cycle: seconds from 1 are expected");
    o.RefuseWrite = p.value("refuse-write").toLatin1();
    o.SilentFrom = p.value("silent-from").toLatin1();
    o.Still = p.isSet("still");
    o.Log = p.isSet("log");
    o.PrintPort = p.isSet("print-port");
    if (p.isSet("dir"))
        o.Dir = p.value("dir");
    return o;
}

// Signals arrive as reads on a descriptor, so the serving loop ends cleanly.
int SignalDescriptor()
{
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    sigaddset(&mask, SIGUSR1);
    sigaddset(&mask, SIGUSR2);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int signalFd = signalfd(-1, &mask, SFD_CLOEXEC);
    if (signalFd < 0)
        Fail(QString("signalfd: %1").arg(std::strerror(errno)));
    // A write to a port nobody reads then fails in WriteAll rather than ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return signalFd;
}

// The line served until a signal ends it: what the program writes goes to the
// bus, the answers go out at the line's pace, and a played unplug pulls the
// adapter and plugs it in again on its schedule.
class TServer {
public:
    // FreshLine reads FO, which works only because FO is declared before FLine and so is
    // initialised first.
    TServer(const TSimOptions& o, sim::TBus& bus) : FO(o), FBus(bus), FLine(FreshLine())
    {
        QString error;
        if (!PlugIn(FPlug, o.Dir, o.StableName, error))
            Fail(error);
        PrintPort();
        std::fprintf(stderr, "zorvex-sim: serving %zu device(s) on %s (%s)\n", o.Devices.size(), qPrintable(FPlug.Link),
                     qPrintable(FPlug.SlaveName));
        // Without an unplug schedule, FUnplugAt stays -1 and only SIGUSR1 can pull the port.
        FUnplugAt = Scheduled() ? AfterUs(o.UnplugAfter) : -1;
    }
    ~TServer()
    {
        Unplug(FPlug);
        if (!FO.StableName.isEmpty())
            rmdir(QFile::encodeName(QDir(FO.Dir).filePath(zorvex::ByIdFolder)).constData()); // only when empty
    }

    // Serves until SIGINT, SIGTERM or SIGHUP; the requests that met an answer on the line.
    long long Run(int signalFd)
    {
        for (;;) {
            const long long now = NowUs();
            const bool quiet = now < FQuietUntil;
            // While quiet the master is left out entirely: a hang-up is reported
            // even to a descriptor that asks for nothing.
            pollfd fds[2] = {{signalFd, POLLIN, 0}, {quiet ? -1 : FPlug.Master, POLLIN, 0}};
            const long long waitUs = WaitUs(now, quiet);
            // The wait is rounded up to whole milliseconds, so 1500 µs becomes 2 ms and poll never
            // wakes just before a deadline.
            const int timeoutMs = waitUs < 0 ? -1 : static_cast<int>((waitUs + 999) / 1000);
            if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
                Fail(QString("poll: %1").arg(std::strerror(errno)));
            // Signals come before the port, and each handled event restarts the loop so the time
            // and deadlines are read afresh.
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info{};
                // A short read is ignored, and the loop polls again.
                if (read(signalFd, &info, sizeof info) != sizeof info)
                    continue;
                if (info.ssi_signo == SIGUSR1)
                    Pull();
                else if (info.ssi_signo == SIGUSR2)
                    PlugBack();
                else
                    return FCollisions;
                continue;
            }
            // The clock is read again here because poll may have slept up to the deadline since
            // now was taken.
            if (FUnplugAt >= 0 && NowUs() >= FUnplugAt) {
                Pull();
                continue;
            }
            if (FReplugAt >= 0 && NowUs() >= FReplugAt) {
                PlugBack();
                continue;
            }
            // When unplugged, Master is -1, so nothing is read or written until PlugBack succeeds.
            if (FPlug.In())
                Serve(fds[1].revents);
        }
    }

private:
    bool Scheduled() const { return FO.UnplugAfter > 0; }
    static long long AfterUs(double seconds) { return NowUs() + static_cast<long long>(seconds * 1e6); }

    sim::TLine FreshLine() const
    {
        sim::TLine fresh;
        fresh.SetTurnaroundUs(FO.Fast ? 0 : FO.Turnaround * 1000LL);
        return fresh;
    }

    void PrintPort() const
    {
        if (FO.PrintPort) {
            std::printf("%s\n", qPrintable(FPlug.Link));
            std::fflush(stdout);
        }
    }

    // How long the loop may sleep: until the next piece is due, the quiet ends
    // or the unplug schedule acts; -1 for as long as it takes.
    long long WaitUs(long long now, bool quiet) const
    {
        long long waitUs = -1;
        // Keeps the earliest deadline that is set; an overdue one yields 0, which makes poll
        // return at once.
        const auto until = [&](long long at) {
            if (at >= 0)
                waitUs = waitUs < 0 ? std::max(0LL, at - now) : std::min(waitUs, std::max(0LL, at - now));
        };
        // The line's next due time counts only while something is queued.
        if (!FLine.Empty())
            until(FLine.NextDueUs());
        if (quiet)
            until(FQuietUntil);
        until(FUnplugAt);
        until(FReplugAt);
        return waitUs;
    }

    void Pull()
    {
        if (!FPlug.In())
            return;
        Unplug(FPlug);
        FLine = FreshLine(); // what was on its way goes with the adapter
        FUnplugAt = -1;
        // A pull made by SIGUSR1 while no schedule is set stays down until SIGUSR2.
        FReplugAt = Scheduled() ? AfterUs(FO.UnplugDown) : -1;
        std::fprintf(stderr, "zorvex-sim: unplugged\n");
    }

    void PlugBack()
    {
        if (FPlug.In())
            return;
        FReplugAt = -1;
        QString error;
        if (!PlugIn(FPlug, FO.Dir, FO.StableName, error)) {
            std::fprintf(stderr, "zorvex-sim: %s; trying again\n", qPrintable(error));
            // A failed plug-in is retried a second later through the same FReplugAt check in Run.
            FReplugAt = AfterUs(1);
            return;
        }
        // The next scheduled pull counts from this re-plug, not from the first start.
        FUnplugAt = Scheduled() ? AfterUs(FO.UnplugAfter) : -1;
        PrintPort();
        std::fprintf(stderr, "zorvex-sim: plugged in again on %s (%s)\n", qPrintable(FPlug.Link),
                     qPrintable(FPlug.SlaveName));
    }

    // What the program wrote goes to the bus; what is due goes out.
    void Serve(short events)
    {
        const int master = FPlug.Master;
        if (events & POLLIN) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                termios tio{};
                // The pace is chosen again on every read, so a speed change the program makes on
                // its port applies to the next answer.
                if (FO.Fast)
                    FLine.SetBaud(0);
                else if (FO.Baud > 0)
                    FLine.SetBaud(FO.Baud);
                else
                    FLine.SetBaud(tcgetattr(FPlug.Slave, &tio) == 0 ? BaudOf(cfgetospeed(&tio)) : 19200);
                const QByteArray heard(buffer, n);
                // A request, recognised by '#', that arrives while an earlier answer is still
                // being sent counts as a collision.
                if (heard.contains('#') && FLine.Answering(NowUs()))
                    ++FCollisions;
                // The bus answer is queued on the line, which releases it at the chosen pace.
                FLine.Push(NowUs(), FBus.Process(heard));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // A read error other than EAGAIN or EINTR leaves the master out of poll for 100
                // ms.
                FQuietUntil = NowUs() + 100'000;
            }
        } else if (events & (POLLHUP | POLLERR)) {
            // Should our own slave descriptor ever stop counting, look again
            // a little later instead of spinning on the hang-up.
            FQuietUntil = NowUs() + 100'000;
        }
        // Due bytes are sent even when nothing was read, which is how a wakeup from WaitUs
        // delivers the next piece.
        const QByteArray due = FLine.TakeDue(NowUs());
        if (!due.isEmpty())
            WriteAll(master, due);
    }

    const TSimOptions& FO;
    sim::TBus& FBus;
    TPlug FPlug;
    sim::TLine FLine;
    long long FQuietUntil = 0;
    long long FCollisions = 0;
    long long FUnplugAt = -1;
    long long FReplugAt = -1;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zorvex-sim");
    QCommandLineParser p;
    DefineOptions(p);
    // An unknown option is refused like a wrong value, with status 2 (Qt's own
    // check would end with 1); process() then answers --help.
    if (!p.parse(QCoreApplication::arguments()))
        Fail(p.errorText() + " (--help lists the options)");
    // Handles --help and similar built-in options after the strict parse above has succeeded.
    p.process(app);
    const TSimOptions o = ReadOptions(p);

    sim::TBus bus(o.Seed);
    for (const sim::TDeviceSpec& d : o.Devices) {
        sim::TDevice& device = bus.Add(d.Model, d.Address);
        device.SetRefusedCommand(o.RefuseWrite);
        device.SetSilentFrom(o.SilentFrom);
    }
    sim::TMotion motion(static_cast<qint64>(o.Cycle * 1000));
    // Still mode turns every device off live and installs no hook, so TMotion never acts;
    // otherwise the hook captures motion by reference, and motion lives until main returns.
    if (o.Still)
        for (const auto& d : bus.Devices())
            d->SetLive(false);
    else
        bus.SetBeforeAnswer([&](sim::TDevice& d, const QByteArray& body) { motion.BeforeAnswer(d, body); });
    bus.SetFaults(o.Faults);
    if (o.Log)
        bus.SetLog(LogExchange);

    // Signals are blocked before serving starts, so none can arrive with its default action during
    // the loop.
    const int signalFd = SignalDescriptor();
    long long collisions = 0;
    {
        TServer server(o, bus);
        collisions = server.Run(signalFd);
        if (o.PrintPort) {
            std::printf("collisions %lld\n", collisions);
            std::fflush(stdout);
        }
    }
    if (collisions > 0)
        std::fprintf(stderr, "zorvex-sim: %lld request(s) arrived while an answer was on the line\n", collisions);
    std::fprintf(stderr, "zorvex-sim: stopped\n");
    return 0;
}
