#pragma once

#include "port/ComTypes.h"
#include "port/HandOver.h"
#include "port/RxGrouping.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// What the port's owner thread and its event thread share, in one place.
// Everything else of the port is the owner's alone, or fixed while the thread
// runs and handed to it at its start (the thread's start and its join order
// those). The atomics are sequentially consistent: each is a fact of its own,
// read and written whole, and no reader infers another field from one of them.
struct TPortShared {
    // Owner sets it at Open and clears it at Close; the thread's queued
    // deliveries and a handler on the event thread read it to drop what comes
    // after a close.
    std::atomic<bool> Connected{false};
    // Owner sets it in the destructor; deliveries on either thread read it to
    // run no handler of an owner half destroyed.
    std::atomic<bool> Destroying{false};
    // Owner raises it at each Open; queued deliveries compare it with the
    // session they were made in, so nothing of an earlier session runs.
    std::atomic<std::uint64_t> Session{0};
    // Either thread sets it when it finds the device gone; the exchange makes
    // the loss announced once. The owner clears it at Open.
    std::atomic<bool> DeviceLost{false};
    // Owner sets it after a write; either thread clears it when it finds the
    // output queue empty (exchange: one of them tells the write sent).
    std::atomic<bool> TxPending{false};
    // The thread adds line errors it counted; the owner takes them whole
    // (exchange with 0) when it reports them.
    std::atomic<std::uint32_t> ErrorWord{0};
    // Owner sets it when buffers are applied; the thread reads it for the
    // 80 percent mark.
    std::atomic<int> InBufSize{2048};
    // The synchronous hand-over of event batches, with its own lock.
    THandOver HandOver;

    // The receive grouping: the owner's word and the thread's counts, under
    // one lock so that a plan is made from one state.
    template <typename F> auto Grouping(F&& use)
    {
        std::lock_guard lock(FGroupingMutex);
        return use(FGrouping);
    }

private:
    std::mutex FGroupingMutex;
    TRxGrouping FGrouping;
};
