// The exchange on a poor line: the program (window shown, offscreen) and
// zorvex-cli poll a "Сельта" 001 of zorvex-sim at 19200 bit/s with each line
// fault alone and with all of them together. For each it prints the answers per
// second beside the rate the exchange rules allow with that fault, the rate of
// the last stretch beside the first's, the largest gap between two answers
// beside what the timeouts before it explain, the balance of requests, answers
// and timeouts against what the simulator heard and sent, and the requests that
// met an answer still on the line (the simulator's collisions). Figures only.
// Run: scripts/bench.sh faults [seconds per case] [runs] [case] [face]
#include "BenchSupport.h"
#include "app/Unit1.h"
#include "engine/ExchangeEngine.h"
#include "port/EnumComPorts.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double TimeoutMs = TExchangeEngine::ResponseTimeoutMs;
constexpr double QuietMs = TExchangeEngine::QuietMs;
// What the simulator does with a fault (sim::TBus): a late answer starts this
// long after its request, a split answer comes in 2 to 4 pieces this far apart.
constexpr double LateMs = 450;
constexpr double SplitGapMs = 3;

struct Faults {
    double Drop = 0, Late = 0, Corrupt = 0, Noise = 0, Split = 0;
};

struct FaultCase {
    const char* Name;
    Faults F;
};

QStringList SimArgs(const Faults& f)
{
    QStringList args;
    const std::pair<const char*, double> all[] = {
        {"--drop", f.Drop}, {"--late", f.Late}, {"--corrupt", f.Corrupt}, {"--noise", f.Noise}, {"--split", f.Split}};
    for (const auto& [name, share] : all)
        if (share > 0)
            args << name << QString::number(share);
    return args;
}

// Answers per second that the rules allow, given a clean exchange of t0 ms.
// A lost answer costs its timeout, and the answer that finally comes after a
// resend is followed by a quiet line; a late answer comes after the timeout, so
// its request is resent, both are answered and the quiet follows the late one;
// a split answer ends its pieces' gaps later. Checksums and noise cost nothing.
double AllowedRate(const Faults& f, double t0)
{
    const double drops = f.Drop / (1 - f.Drop); // timeouts per answered request
    const double cycle = t0 + drops * TimeoutMs + f.Drop * QuietMs + f.Late * (LateMs + QuietMs) +
                         f.Split * 2 * SplitGapMs; // two gaps on average
    return 1000.0 * (1 + f.Late) / cycle; // a late request is answered twice
}

const char* AllowedFormula()
{
    return "(1 + late) / (t0 + 300 ms * drop / (1 - drop) + 300 ms * drop + late * (450 ms + 300 ms) + split * 6 ms)";
}

// A request or an answer, at ms since polling began.
struct Event {
    double Ms;
    bool Answer;
};

struct RunFigures {
    int Requests = 0, Answers = 0, Timeouts = 0;
    double Seconds = 0;
    double StartMsOfDay = 0; // the wall clock at the trace's 0, as the simulator's log has it
    std::vector<Event> Trace;
};

// One request the simulator heard, at ms of the day.
struct SimExchange {
    double MsOfDay;
    bool Dropped, Late, Answered;
};

struct SimFigures {
    int Heard = 0, Sent = 0, Dropped = 0, Late = 0;
    long Collisions = -1;
    std::vector<SimExchange> Exchanges;

    // The shares of dropped and late among the requests heard from ms to ms of the day.
    Faults DrawnIn(const Faults& nominal, double fromMs, double toMs) const
    {
        Faults drawn = nominal;
        int heard = 0, dropped = 0, late = 0;
        for (const SimExchange& e : Exchanges)
            if (e.MsOfDay >= fromMs && e.MsOfDay < toMs) {
                ++heard;
                dropped += e.Dropped;
                late += e.Late;
            }
        if (heard > 0) {
            drawn.Drop = static_cast<double>(dropped) / heard;
            drawn.Late = static_cast<double>(late) / heard;
        }
        return drawn;
    }
};

double MsOfDay(const QString& h, const QString& m, const QString& s, const QString& ms)
{
    return ((h.toDouble() * 60 + m.toDouble()) * 60 + s.toDouble()) * 1000 + ms.toDouble();
}

SimFigures ReadSimulator(const QByteArray& stdoutText, const QString& logFile)
{
    SimFigures s;
    const qsizetype at = stdoutText.lastIndexOf("collisions ");
    if (at >= 0)
        s.Collisions = stdoutText.mid(at + 11).trimmed().toLong();
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return s;
    // "HH:mm:ss.zzz request -> answer [faults]"
    const QRegularExpression stamped("^(\\d+):(\\d+):(\\d+)\\.(\\d+) .* -> ");
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QRegularExpressionMatch m = stamped.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        SimExchange e{MsOfDay(m.captured(1), m.captured(2), m.captured(3), m.captured(4)), line.contains("(dropped)"),
                      line.contains("[late]"), false};
        e.Answered = !e.Dropped && !line.contains("(no answer)");
        ++s.Heard;
        s.Dropped += e.Dropped;
        s.Sent += e.Answered;
        s.Late += e.Late;
        s.Exchanges.push_back(e);
    }
    return s;
}

// The window polls with time stamps in its recording, which gives the trace.
RunFigures PollWithWindow(const QString& link, double seconds, const QString& recording)
{
    TForm1 form;
    form.show();
    ReadyToPollSelta(form, link, 3);
    form.CheckBox1->setChecked(true);
    QFile::remove(recording);
    form.FRecordFileName = recording;
    form.FRecording = true;
    form.Button1->click();
    RunEventsUntil([] { return false; }, static_cast<int>(seconds * 1000));
    form.Button1->click();
    RunFigures r;
    r.Seconds = seconds;
    r.Requests = form.Engine().RequestCount();
    r.Answers = form.Engine().ResponseCount();
    r.Timeouts = form.Engine().ErrorCount();
    QFile file(recording);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    // "H:M:S:ms:" then the line as logged.
    const QRegularExpression stamped("^(\\d+):(\\d+):(\\d+):(\\d+):([#~])");
    double first = -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = stamped.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        const double ms = MsOfDay(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
        if (first < 0)
            first = r.StartMsOfDay = ms;
        r.Trace.push_back({ms - first, m.captured(5) == "~"});
    }
    return r;
}

// zorvex-cli logs every frame on stderr; each line is stamped as it comes.
RunFigures PollWithCommandLine(const QString& link, double seconds)
{
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setReadChannel(QProcess::StandardError);
    cli.start(QStringLiteral(ZORVEX_CLI_BINARY), {"poll", "--port", link, "--baud", "19200", "--model", "SLT",
                                                   "--address", "001", "--log", "--format", "csv"});
    QElapsedTimer timer;
    timer.start();
    RunFigures r;
    r.StartMsOfDay = QTime::currentTime().msecsSinceStartOfDay();
    while (timer.elapsed() < seconds * 1000) {
        cli.waitForReadyRead(20);
        while (cli.canReadLine()) {
            const QByteArray line = cli.readLine();
            if (line.startsWith('#') || line.startsWith('~'))
                r.Trace.push_back({static_cast<double>(timer.elapsed()), line.startsWith('~')});
        }
    }
    r.Seconds = timer.elapsed() / 1000.0;
    cli.terminate();
    cli.waitForFinished(10000);
    for (const Event& e : r.Trace)
        (e.Answer ? r.Answers : r.Requests)++;
    // A request that is followed by another before any answer timed out.
    for (size_t i = 0; i + 1 < r.Trace.size(); ++i)
        r.Timeouts += !r.Trace[i].Answer && !r.Trace[i + 1].Answer;
    return r;
}

struct Gaps {
    double Stretch = 0;              // s
    double LastStart = 0;            // ms of the trace where the last stretch begins
    double FirstRate = 0, LastRate = 0;
    double Largest = 0, LargestExplained = 0;
    double WorstExcess = -1e9; // the gap beyond what its timeouts, one quiet and one exchange explain
};

Gaps Analyse(const RunFigures& r, double t0)
{
    Gaps g;
    const double stretch = std::min(60.0, r.Seconds / 2) * 1000;
    const double end = r.Trace.empty() ? 0 : r.Trace.back().Ms;
    g.Stretch = stretch / 1000;
    g.LastStart = end - stretch;
    int first = 0, last = 0, requests = 0;
    double previous = -1, lastRequest = 0;
    for (const Event& e : r.Trace) {
        if (!e.Answer) {
            ++requests;
            lastRequest = e.Ms;
            continue;
        }
        first += e.Ms < stretch;
        last += e.Ms >= end - stretch;
        if (previous >= 0) {
            const double gap = e.Ms - previous;
            // The last request's own exchange: a clean one, or the device's
            // own time when it answered later than the timeout.
            const double exchange = std::max(t0, e.Ms - lastRequest);
            const double explained = std::max(0, requests - 1) * TimeoutMs + QuietMs + exchange;
            if (gap > g.Largest) {
                g.Largest = gap;
                g.LargestExplained = explained;
            }
            g.WorstExcess = std::max(g.WorstExcess, gap - explained);
        }
        previous = e.Ms;
        requests = 0;
    }
    g.FirstRate = first / (stretch / 1000);
    g.LastRate = last / (stretch / 1000);
    return g;
}

enum class Face { Window, CommandLine };

RunFigures Poll(Face face, const QString& link, double seconds, const QString& dir)
{
    return face == Face::Window ? PollWithWindow(link, seconds, dir + "/recording.txt")
                                : PollWithCommandLine(link, seconds);
}

void RunCase(const FaultCase& c, Face face, const QString& dir, double seconds, int runs)
{
    const char* faceName = face == Face::Window ? "window shown" : "zorvex-cli poll";
    std::printf("%s, %s (%d runs of %.0f s)\n", c.Name, faceName, runs, seconds);
    std::vector<double> rate, share, lastToFirst, lastToFirstAllowed, excess, collisions;
    for (int run = 0; run < runs; ++run) {
        // The clean exchange of this face on this machine now: t0.
        double t0 = 0;
        {
            Simulator clean(dir, {"--baud", "19200"});
            const RunFigures r = Poll(face, clean.Link, std::min(10.0, seconds / 3), dir);
            t0 = r.Answers ? 1000.0 * r.Seconds / r.Answers : 0;
        }
        const QString simLog = dir + "/sim.log";
        QFile::remove(simLog);
        Simulator sim(dir, QStringList{"--baud", "19200", "--seed", QString::number(run + 1), "--log"} + SimArgs(c.F),
                      simLog);
        const RunFigures r = Poll(face, sim.Link, seconds, dir);
        const SimFigures s = ReadSimulator(sim.Stop(), simLog);
        const Gaps g = Analyse(r, t0);
        const double perSecond = r.Answers / r.Seconds;
        // Each stretch beside what the rules allow with the faults drawn in it:
        // a minute's share of drops swings by itself.
        const auto allowedIn = [&](double from, double to) {
            return AllowedRate(s.DrawnIn(c.F, r.StartMsOfDay + from, r.StartMsOfDay + to), t0);
        };
        const double firstAllowed = allowedIn(0, g.Stretch * 1000);
        const double lastAllowed = allowedIn(g.LastStart, g.LastStart + g.Stretch * 1000);
        // The shares the simulator drew in this run, not the nominal ones.
        Faults drawn = c.F;
        if (s.Heard > 0) {
            drawn.Drop = static_cast<double>(s.Dropped) / s.Heard;
            drawn.Late = static_cast<double>(s.Late) / s.Heard;
        }
        const double allowed = AllowedRate(drawn, t0);
        std::printf("  run %d: %.1f answers/s, the rules allow %.1f (t0 %.1f ms): %.2f of it\n"
                    "         first %.0f s %.1f/s (%.2f of what its faults allow), last %.0f s %.1f/s (%.2f)\n"
                    "         largest gap %.0f ms, %.0f ms explained; "
                    "worst gap beyond its explanation %+.0f ms\n"
                    "         drawn: %.3f of the requests dropped, %.3f answered late\n"
                    "         requests %d (simulator heard %d), answers %d (simulator sent %d), "
                    "timeouts %d (simulator dropped %d, late %d), collisions %ld\n",
                    run + 1, perSecond, allowed, t0, perSecond / allowed, g.Stretch, g.FirstRate, g.FirstRate / firstAllowed,
                    g.Stretch, g.LastRate, g.LastRate / lastAllowed, g.Largest, g.LargestExplained, g.WorstExcess,
                    drawn.Drop, drawn.Late, r.Requests, s.Heard, r.Answers, s.Sent, r.Timeouts, s.Dropped, s.Late, s.Collisions);
        std::fflush(stdout);
        rate.push_back(perSecond);
        share.push_back(perSecond / allowed);
        lastToFirst.push_back(g.FirstRate > 0 ? g.LastRate / g.FirstRate : 0);
        lastToFirstAllowed.push_back(g.FirstRate > 0 ? (g.LastRate / lastAllowed) / (g.FirstRate / firstAllowed) : 0);
        excess.push_back(g.WorstExcess);
        collisions.push_back(static_cast<double>(s.Collisions));
    }
    std::printf("  min / median / max: %s answers/s; %s of the allowed rate; last/first stretch %s, "
                "each beside what its faults allow %s; worst gap beyond its explanation %s ms; collisions %s\n",
                qPrintable(Spread(rate, 1)), qPrintable(Spread(share, 2)), qPrintable(Spread(lastToFirst, 2)),
                qPrintable(Spread(lastToFirstAllowed, 2)),
                qPrintable(Spread(excess, 0)), qPrintable(Spread(collisions, 0)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString onlyCase = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString onlyFace = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QTemporaryDir dir;
    SetVirtualPortDirectory(dir.path());

    Faults all;
    all.Drop = 0.2, all.Late = 0.1, all.Corrupt = 0.1, all.Noise = 0.2, all.Split = 0.3;
    const FaultCase cases[] = {
        {"Drops (--drop 0.2)", {.Drop = 0.2}},
        {"Late answers (--late 0.1)", {.Late = 0.1}},
        {"Corrupt answers (--corrupt 0.1)", {.Corrupt = 0.1}},
        {"Noise (--noise 0.2)", {.Noise = 0.2}},
        {"Split answers (--split 0.3)", {.Split = 0.3}},
        {"All faults together", all},
    };
    std::printf("At 19200 bit/s; the allowed rate is %s, where t0 is the clean exchange of the same face "
                "measured just before, and drop and late the shares the simulator drew; a gap is explained by the "
                "timeouts before it (300 ms each), one quiet (300 ms) and one exchange (t0, or the answer's own time "
                "when it came later than the timeout)\n",
                AllowedFormula());
    for (const FaultCase& c : cases) {
        if (!QString::fromUtf8(c.Name).contains(onlyCase))
            continue;
        for (const Face face : {Face::Window, Face::CommandLine})
            if ((face == Face::Window ? QStringLiteral("window") : QStringLiteral("cli")).contains(onlyFace))
                RunCase(c, face, dir.path(), seconds, runs);
    }
    return 0;
}
