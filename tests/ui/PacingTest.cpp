// Shown values held back to a pace, and what they still let through.
#include "ui/Throttle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(Throttle, RequestsOfOneTurnRunOnceAtItsEndAndACancelledOneNever)
{
    struct Row {
        int Requests;
        bool Cancel;
        int Runs; // after the turn
    };
    // Each row gives the requests made in one turn, whether the throttle is cancelled before the
    // turn ends, and the runs expected. Five requests still run once, three cancelled run never,
    // and zero never run.
    const Row rows[] = {{1, false, 1}, {5, false, 1}, {3, true, 0}, {0, false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Requests);
        int runs = 0;
        ui::TThrottle throttle(1000, [&] { ++runs; });
        for (int i = 0; i < row.Requests; ++i)
            throttle.Request();
        EXPECT_EQ(throttle.Pending(), row.Requests > 0);
        if (row.Cancel)
            throttle.Cancel();
        EXPECT_EQ(runs, 0) << "nothing runs within the turn";
        // Processing events ends the turn, so any queued run happens here.
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, row.Runs);
        EXPECT_FALSE(throttle.Pending());
    }
}
