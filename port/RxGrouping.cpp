#include "port/RxGrouping.h"

#include <algorithm>

void TRxGrouping::Expect(int expect, int charUs)
{
    FExpect = expect;
    FSince = 0;
    FCharUs = charUs;
}

void TRxGrouping::Read(int got) { FReported = std::max(0, FReported - got); }

TRxGrouping::TPlan TRxGrouping::Plan(int waiting) const
{
    TPlan plan;
    plan.CharUs = FCharUs;
    // What is awaited counts from the owner's last word: what was handed over
    // since then is no longer awaited, what was reported and is still unread is
    // in the queue.
    plan.Expect = FExpect > 0 ? std::max(1, FExpect - FSince + FReported) : FExpect;
    // A few new characters, fewer than awaited: the line trickles.
    const bool trickle = plan.Expect > 0 ? waiting < plan.Expect : waiting - FReported <= 2;
    plan.Gather = plan.Expect >= 0 && waiting > FReported && trickle;
    return plan;
}

bool TRxGrouping::Report(int waiting)
{
    if (waiting <= FReported)
        return false;
    FSince += waiting - FReported;
    FReported = waiting;
    return true;
}
