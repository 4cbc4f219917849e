#pragma once

#include "app/TrendWindow.h"
#include "app/Unit1.h"
#include "devices/Frame.h"
#include "panels/PanelFactory.h"
#include "ui/ComboBox.h"
#include "ui/MaskEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <vector>

#ifndef ZORVEX_SIM_BINARY
#error "ZORVEX_SIM_BINARY must name the zorvex-sim executable"
#endif

// zorvex-sim publishing its port in dir; Link is the published path. What it
// says on stderr goes to errorFile, else nowhere.
class Simulator {
public:
    Simulator(const QString& dir, const QStringList& extra, const QString& errorFile = QString())
    {
        FProcess.setProgram(QStringLiteral(ZORVEX_SIM_BINARY));
        FProcess.setArguments(QStringList{"--dir", dir, "--print-port"} + extra);
        FProcess.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
        FProcess.start();
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
        }
        Link = QString::fromLocal8Bit(FProcess.readLine()).trimmed();
    }
    ~Simulator() { Stop(); }
    // Stops it; what it printed after its port, such as "collisions N".
    QByteArray Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return {};
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
        return FProcess.readAllStandardOutput();
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    void Signal(int signal) const { ::kill(static_cast<pid_t>(FProcess.processId()), signal); }
    QString Link;

private:
    QProcess FProcess;
};

// User and system CPU of this process so far, in seconds.
inline double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times a thread of this process slept and was woken again: on a machine
// where a wake-up costs more than the work it brings, these tell the cost.
inline long WakeUps()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// The window with its real panels, the simulator's port open at the speed of
// list entry speedIndex, "Сельта" 001 chosen: the next "Старт" polls it.
inline void ReadyToPollSelta(TForm1& form, const QString& link, int speedIndex)
{
    form.SetPanelFactory(&panels::CreatePanel);
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findText(QFileInfo(link).fileName()));
    form.ComboBox2->setCurrentIndex(speedIndex);
    form.OpenPort();
    form.ComboBox3->setCurrentIndex(devices::KindIndex(devices::TDeviceKind::Selta));
    form.MaskEdit1->SetText(QStringLiteral("001"));
}

// The trend window fed answers of the Сельта at 001 at rate a second over
// spanMs up to endMs, the counts wandering as a live unit's do.
inline void FillTrends(TTrendWindow& trends, qint64 endMs, qint64 spanMs, double rate)
{
    std::vector<std::vector<devices::TValue>> answers;
    for (int i = 0; i < 200; ++i) {
        const QByteArray body = "~001T0160" + QByteArray::number(400 + int(60 * std::sin(i / 15.0))) + "1100" +
                                QByteArray::number(480 + i % 40) + "NN";
        answers.push_back(*devices::DecodeValues(devices::TDeviceKind::Selta, devices::TItem::Status,
                                                 body + devices::ChecksumHex(body)));
    }
    const qint64 step = qint64(1000 / rate);
    std::size_t n = 0;
    for (qint64 t = endMs - spanMs; t <= endMs; t += step)
        trends.Add(QDateTime::fromMSecsSinceEpoch(t), answers[n++ % answers.size()]);
}

// Runs the event loop until done() or for at most ms. Given a time limit,
// processEvents does not wait for events but spins, and a spinning loop would
// take the core the program and the simulator share: a tick wakes it instead.
template <typename Done> void RunEventsUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(50);
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// min / median / max of one figure over the runs.
inline QString Spread(std::vector<double> values, int precision)
{
    if (values.empty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 / %2 / %3")
        .arg(values.front(), 0, 'f', precision)
        .arg(values[values.size() / 2], 0, 'f', precision)
        .arg(values.back(), 0, 'f', precision);
}
