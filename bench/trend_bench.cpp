// What the trend window keeps: it is fed 24 hours of answers at the pace of
// 19200 bit/s without waiting for them (synthetic times, real decoded values)
// and the resident memory it took is printed. What it costs an exchange is
// counted by bench/callgrind.sh with --baud 19200 --trends MINUTES.
#include "BenchSupport.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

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

int Memory()
{
    // The pace of the Сельта at 19200 bit/s, as the exchange benchmark measures it, rounded up.
    constexpr double Rate = 40;
    const double before = ResidentMiB();
    TTrendWindow trends(devices::TDeviceKind::Selta, "001");
    trends.show();
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    FillTrends(trends, end, TTrendStore::DayMs, Rate);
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
    return Memory();
}
