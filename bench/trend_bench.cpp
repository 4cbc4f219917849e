// What the trend window costs. "cost" polls the Сельта of zorvex-sim at 19200
// bit/s with the window shown (offscreen), once without trends and once with
// the trend window open on its 8 series after an hour of answers; run under
// callgrind, which counts the instructions of the spell between the two marks:
//   valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes
//       BUILD/bench/trend_bench cost [none|5|60] [seconds]
// and divide the window thread's (part 1) total by the exchanges printed.
// "memory" feeds the trend window 24 hours of answers at the pace of 19200
// bit/s without waiting for them (synthetic times, real decoded values) and
// prints the resident memory it took.
#include "BenchSupport.h"
#include "app/ServiceTools.h"
#include "app/TrendWindow.h"
#include "app/Unit1.h"
#include "devices/Frame.h"
#include "panels/PanelFactory.h"
#include "ui/MaskEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <termios.h>

namespace {

// An answer of the Сельта at 001 with its counts.
std::vector<devices::TValue> SeltaValues(int c1, int c2)
{
    const QByteArray body = "~001T0160" + QByteArray::number(c1).rightJustified(3, '0') + "1100" +
                            QByteArray::number(c2).rightJustified(3, '0') + "NN";
    return *devices::DecodeValues(devices::TDeviceKind::Selta, devices::TItem::Status,
                                  body + devices::ChecksumHex(body));
}

// Answers at rate a second over spanMs up to endMs, the counts wandering as a live unit's do.
void Fill(TTrendWindow& trends, qint64 endMs, qint64 spanMs, double rate)
{
    const qint64 step = qint64(1000 / rate);
    std::vector<std::vector<devices::TValue>> answers;
    for (int i = 0; i < 200; ++i)
        answers.push_back(SeltaValues(400 + int(60 * std::sin(i / 15.0)), 480 + i % 40));
    std::size_t n = 0;
    for (qint64 t = endMs - spanMs; t <= endMs; t += step)
        trends.Add(QDateTime::fromMSecsSinceEpoch(t), answers[n++ % answers.size()]);
}

double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

int Cost(const QString& trendSpan, double seconds)
{
    QTemporaryDir dir;
    SetVirtualPortDirectory(dir.path());
    Simulator sim(dir.path(), {"--baud", "19200", "--still"});
    TForm1 form;
    form.show();
    ReadyToPollSelta(form, sim.Link, 3);
    form.Button1->click();
    // Past the log's filling, as the exchange benchmark measures.
    RunEventsUntil([&] { return form.Engine().ResponseCount() > TForm1::MemoLines; }, 120000);
    if (trendSpan != "none") {
        form.FTools->OpenTrends();
        TTrendWindow& trends = *form.FTools->Trends();
        Fill(trends, QDateTime::currentMSecsSinceEpoch(), TTrendStore::HourMs, 38);
        trends.SetSpan(trendSpan.toInt() * 60'000);
        RunEventsUntil([] { return false; }, 2000);
    }
    const int before = form.Engine().ResponseCount();
    CALLGRIND_START_INSTRUMENTATION;
    RunEventsUntil([] { return false; }, int(seconds * 1000));
    CALLGRIND_STOP_INSTRUMENTATION;
    const int exchanges = form.Engine().ResponseCount() - before;
    std::printf("trend window %s: %d exchanges in %.0f s\n",
                trendSpan == "none" ? "closed" : qPrintable(QStringLiteral("open on %1 min").arg(trendSpan)), exchanges,
                seconds);
    form.Button1->click();
    return 0;
}

int Memory()
{
    // The pace of the Сельта at 19200 bit/s, as the exchange benchmark measures it, rounded up.
    constexpr double Rate = 40;
    const double before = ResidentMiB();
    TTrendWindow trends(devices::TDeviceKind::Selta, "001");
    trends.show();
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    Fill(trends, end, TTrendStore::DayMs, Rate);
    trends.SetSpan(TTrendWindow::All);
    trends.Refresh();
    QCoreApplication::processEvents();
    std::printf("24 h at %.0f answers/s, %zu numeric values (8 shown): store %.1f MiB, resident memory grew by %.1f "
                "MiB (now %.1f MiB)\n",
                Rate, trends.SeriesValues().size(), trends.Store().MemoryBytes() / 1048576.0, ResidentMiB() - before,
                ResidentMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("memory");
    if (mode == "memory")
        return Memory();
    return Cost(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("60"), argc > 3 ? std::atof(argv[3]) : 10);
}
