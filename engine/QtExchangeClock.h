#pragma once

#include "engine/ExchangeEngine.h"

#include <QElapsedTimer>
#include <QTimer>

// The engine's clock on Qt's timers. The face owns both timers and routes each
// expiry to the engine, through its own handler of errors.
class TQtExchangeClock final : public TExchangeClock {
public:
    // A coarse timer may fire 5 % late: 15 ms on every timeout and every quiet
    // line, which on a poor line adds up to a slower pace.
    TQtExchangeClock(QTimer& response, QTimer& quiet) : FResponse(response), FQuiet(quiet)
    {
        FResponse.setTimerType(Qt::PreciseTimer);
        FQuiet.setTimerType(Qt::PreciseTimer);
        FSince.start();
    }

    qint64 NowNs() const override { return FSince.nsecsElapsed(); }
    void Start(TExchangeTimer timer, int ms) override { Of(timer).start(ms); }
    void Stop(TExchangeTimer timer) override { Of(timer).stop(); }

private:
    QTimer& Of(TExchangeTimer timer) { return timer == TExchangeTimer::Response ? FResponse : FQuiet; }

    QTimer& FResponse;
    QTimer& FQuiet;
    QElapsedTimer FSince;
};
