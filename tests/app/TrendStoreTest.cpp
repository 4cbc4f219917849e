#include "app/TrendStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TIn {
    qint64 Ms;
    double Value; // NaN: the answer carries none; -1000: the link is lost here
};
constexpr double Lost = -1000;

TTrendStore Fed(const std::vector<TIn>& samples)
{
    TTrendStore store(1);
    for (const TIn& s : samples) {
        if (s.Value == Lost)
            store.MarkLost(s.Ms);
        else
            store.Add(s.Ms, &s.Value);
    }
    return store;
}

using TPoints = std::vector<std::vector<QPointF>>;

// Samples in, points out per pixel column: the least and the greatest value
// under a column, in the order they came, and a new segment at each break.
TEST(TrendStoreTest, EachColumnGetsItsLeastAndGreatestSampleInOrder)
{
    const double nan = std::nan("");
    struct Row {
        const char* Name;
        std::vector<TIn> In;
        qint64 From, To;
        int Columns;
        TPoints Out;
    };
    const Row rows[] = {
        {"one column: least then greatest", {{0, 5}, {10, 2}, {20, 9}, {30, 4}}, 0, 100, 1, {{{10, 2}, {20, 9}}}},
        {"the greatest came first", {{0, 5}, {10, 9}, {20, 2}}, 0, 100, 1, {{{10, 9}, {20, 2}}}},
        {"a column of one value is one point", {{0, 3}, {10, 3}, {20, 3}}, 0, 100, 1, {{{0, 3}}}},
        {"one sample a column passes as it is", {{0, 1}, {10, 2}, {20, 3}}, 0, 30, 3, {{{0, 1}, {10, 2}, {20, 3}}}},
        {"two columns",
         {{0, 1}, {10, 7}, {20, 3}, {50, 4}, {60, 0}, {90, 8}},
         0,
         100,
         2,
         {{{0, 1}, {10, 7}, {60, 0}, {90, 8}}}},
        {"outside the span is left out", {{0, 1}, {10, 2}, {20, 3}, {30, 4}}, 10, 20, 10, {{{10, 2}, {20, 3}}}},
        {"an absent value breaks the line",
         {{0, 1}, {10, 2}, {20, nan}, {30, 4}},
         0,
         40,
         4,
         {{{0, 1}, {10, 2}}, {{30, 4}}}},
        {"a lost link breaks the line",
         {{0, 1}, {10, 2}, {15, Lost}, {3000, 4}, {3010, 5}},
         0,
         4000,
         400,
         {{{0, 1}, {10, 2}}, {{3000, 4}, {3010, 5}}}},
        {"polling stopped for longer than the pause breaks it",
         {{0, 1}, {20'000, 2}},
         0,
         30'000,
         30,
         {{{0, 1}}, {{20'000, 2}}}},
        {"a shorter pause does not", {{0, 1}, {9'000, 2}}, 0, 30'000, 30, {{{0, 1}, {9'000, 2}}}},
        {"an empty span", {{0, 1}}, 10, 20, 5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TTrendStore store = Fed(row.In);
        const auto out = store.Decimated(0, row.From, row.To, row.Columns);
        ASSERT_EQ(out.size(), row.Out.size());
        for (std::size_t s = 0; s < out.size(); ++s)
            EXPECT_EQ(out[s], row.Out[s]) << "segment " << s;
    }
}

// A day of ten answers a second: whatever the span,
// at most two points a column reach the plot, and a spike of one answer two
// hours ago, long folded into its second, still shows.
TEST(TrendStoreTest, ADayOfAnswersGivesAtMostTwoPointsAColumnAndKeepsItsExtremes)
{
    TTrendStore store(2);
    const qint64 start = 1'700'000'000'000;
    const qint64 day = TTrendStore::DayMs;
    qint64 spike = -1;
    for (qint64 t = start; t <= start + day; t += 100) {
        const bool spiking = spike < 0 && t >= start + day - 2 * TTrendStore::HourMs;
        if (spiking)
            spike = t;
        const double values[2] = {spiking ? 99.0 : std::sin(double(t - start) / 600'000.0), 3.0};
        store.Add(t, values);
    }
    const qint64 end = store.LastMs();
    struct Row {
        qint64 Span;
        int Columns;
    };
    for (const Row row : {Row{60'000, 800}, Row{TTrendStore::HourMs, 800}, Row{day, 800}, Row{day, 37}}) {
        SCOPED_TRACE(row.Span);
        std::size_t points = 0;
        for (const auto& segment : store.Decimated(0, end - row.Span, end, row.Columns))
            points += segment.size();
        EXPECT_LE(points, std::size_t(2 * row.Columns));
        EXPECT_GT(points, std::size_t(row.Columns / 2));
    }
    double highest = 0;
    for (const auto& segment : store.Decimated(0, end - day, end, 800))
        for (const QPointF& p : segment)
            highest = std::max(highest, p.y());
    EXPECT_EQ(highest, 99.0);

    // Every answer of the last hour; before it the least and greatest of a second.
    const auto recent = store.ValueAt(0, end - 1000);
    EXPECT_EQ(recent.Low, recent.High);
    const auto old = store.ValueAt(0, spike);
    EXPECT_EQ(old.Ms, spike - spike % 1000);
    EXPECT_EQ(old.High, 99.0);
    EXPECT_LT(old.Low, 1.0);
    // An hour of answers and a day of seconds (about 4 MB); a day of answers would be 21 MB.
    EXPECT_LT(store.MemoryBytes(), std::size_t(8) << 20);
}

} // namespace
