/*
 * Checks TRxGrouping, which turns an expected count, reports of arrived bytes and reads into a
 * plan for the bytes waiting: whether to gather more, and how many to expect. Calls go Expect
 * first, then any Report and Read, and Plan gives the result.
 */
#include "port/RxGrouping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The owner's word and the counts on both sides, then the plan for what waits.
TEST(RxGrouping, PlansFromTheOwnersWordAndWhatWasReportedAndRead)
{
    struct Op {
        char Kind; // 'e' the owner's word, 'r' report, 'd' read, 'z' new session
        int N;
    };
    struct Row {
        const char* Case;
        std::vector<Op> Ops;
        int Waiting;
        bool Gather;
        int Expect;
    };
    // Worked rows: expecting 7, with 3 reported and 3 read, leaves 4 awaited; 9 reported and read
    // against 7 gives at least 1; a read of 5 after a report of 2 subtracts only 2, leaving 5.
    // With an expected count of 0, 2 waiting bytes are gathered and 3 are not.
    const Row rows[] = {
        {"each arrival at once", {{'e', -1}}, 1, false, -1},
        {"until quiet: a trickle is gathered", {{'e', 0}}, 2, true, 0},
        {"until quiet: a burst is not", {{'e', 0}}, 3, false, 0},
        {"the echo awaited whole", {{'e', 7}}, 1, true, 7},
        {"the echo is in", {{'e', 7}}, 7, false, 7},
        {"part handed over and read: the rest awaited", {{'e', 7}, {'r', 3}, {'d', 3}}, 1, true, 4},
        {"part handed over, not read: still in the queue", {{'e', 7}, {'r', 3}}, 4, true, 7},
        {"nothing new since the last report", {{'e', 7}, {'r', 3}}, 3, false, 7},
        {"more came than awaited: at least one", {{'e', 7}, {'r', 9}, {'d', 9}}, 1, false, 1},
        {"reported by a delivery: handed over, no longer awaited", {{'e', 7}, {'r', 2}, {'r', 5}}, 5, false, 7},
        {"a read of more than reported counts nothing below zero", {{'e', 7}, {'r', 2}, {'d', 5}}, 1, true, 5},
        {"a new word forgets what came before it", {{'e', 7}, {'r', 5}, {'d', 5}, {'e', 7}}, 2, true, 7},
        {"a new session has reported nothing", {{'e', 0}, {'r', 5}, {'z', 0}}, 2, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        // A fresh object per row, so no row's counts reach the next.
        TRxGrouping g;
        for (const Op& op : row.Ops)
            switch (op.Kind) {
            case 'e':
                g.Expect(op.N, 520);
                break;
            case 'r':
                g.Report(op.N);
                break;
            case 'd':
                g.Read(op.N);
                break;
            default:
                g.Reset();
            }
        const TRxGrouping::TPlan plan = g.Plan(row.Waiting);
        EXPECT_EQ(plan.Gather, row.Gather);
        EXPECT_EQ(plan.Expect, row.Expect);
        // The character time given to Expect passes through to the plan unchanged.
        EXPECT_EQ(plan.CharUs, 520);
    }
}

TEST(RxGrouping, ReportsOnlyWhatIsNew)
{
    TRxGrouping g;
    EXPECT_FALSE(g.Report(0));
    EXPECT_TRUE(g.Report(3));
    EXPECT_FALSE(g.Report(3));
    EXPECT_FALSE(g.Report(2)); // part was read meanwhile by another count
    g.Read(3);
    // A report counts as new only above what is left unread: 3 reported then 3 read leaves 0, so 1
    // is new, while a second 3, or the smaller 2, is not.
    EXPECT_TRUE(g.Report(1));
}

} // namespace
