#pragma once

#include "port/ComTermios.h"
#include "port/ComTypes.h"

#include <QThread>

#include <cstdint>

struct TPortShared;

// What the event thread asks of its port; the port answers on whichever
// thread it is asked.
class TComThreadSink {
public:
    virtual ~TComThreadSink() = default;
    // The handlers, run on the event thread itself (smNone).
    virtual void DispatchHere(TComEvents events) = 0;
    // Each event's handler queued to the owner's thread, for this session (smWindowSync).
    virtual void QueueSteps(TComEvents events, std::uint64_t session) = 0;
    // The owner is asked to serve the hand-over (smThreadSync).
    virtual void QueueServe() = 0;
    virtual void AnnounceDeviceLost() = 0;
    // A pending write found sent; clears the pending write when it says so.
    virtual bool TakeWriteSent() = 0;
};

// What the thread works with, fixed for its life.
struct TComThreadSetup {
    int Handle = -1;
    int WakeFd = -1;
    TSyncMethod SyncMethod = smThreadSync;
    TComEvents EventSet = AllComEvents;
};

// The event thread: waits on the device and on the port's wake-up descriptor,
// gathers a trickle of characters as the grouping says, and hands each batch
// of events over by the sync method.
class TComThread final : public QThread {
    Q_OBJECT
public:
    TComThread(const TComThreadSetup& setup, TPortShared& shared, TComThreadSink& sink)
        : FSetup(setup), FShared(shared), FSink(sink)
    {
    }
    // Asks the loop to end; the caller then waits for the thread.
    void SignalClose();

protected:
    void run() override;

private:
    bool Watch();
    // Waits for the line, the wake-up or the next look; what it saw is acted
    // on only once the batch before is served. False when the wait failed.
    bool WaitForLine(bool& hangUp);
    // The characters waiting, gathered first when they trickle in; false when
    // the device is gone.
    bool CountWaiting(int& waiting, bool& hangUp);
    TComEvents CollectEvents(int waiting);
    void Deliver(TComEvents events);

    const TComThreadSetup FSetup;
    TPortShared& FShared;
    TComThreadSink& FSink;
    int FEpoll = -1;
    bool FLost = false;
    // A batch handed over and perhaps not yet served (smThreadSync).
    bool FInFlight = false;
    // Line errors and modem-line changes, where the driver tells them.
    TLineCounters FCounters;
    bool FWatchCounters = false;
    int FModemBits = 0;
    bool FWatchModem = false;
    bool FRx80 = false;
};
