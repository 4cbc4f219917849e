#pragma once

#include <QPointF>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

// The numeric values of one device's status answers over time, kept so that
// any span can be drawn at the same cost after a minute and after a day:
// every answer for the last hour, the minimum and maximum of each second for
// the last day, and of each minute for a month before that.
class TTrendStore {
public:
    static constexpr qint64 HourMs = 3'600'000;
    static constexpr qint64 DayMs = 24 * HourMs;
    static constexpr qint64 MonthMs = 31 * DayMs;
    // Answers further apart than this are not joined by a line even without a
    // lost link between them (polling was stopped meanwhile).
    static constexpr qint64 PauseMs = 10'000;

    explicit TTrendStore(int seriesCount);

    int SeriesCount() const { return FCount; }
    bool Empty() const { return FTiers[0].Ms.empty(); }
    qint64 FirstMs() const;
    qint64 LastMs() const;

    // One answer: a value per series, NaN where the answer carries none.
    // Times go forward; an earlier one is taken as the latest.
    void Add(qint64 ms, const double* values);
    // The link was lost at ms: what follows until the next answer is a gap.
    void MarkLost(qint64 ms);
    // Lost and not answered since: the last gap is still open.
    bool LinkDown() const { return FLost; }

    struct TGap {
        qint64 FromMs;
        qint64 ToMs; // the next answer; the last answer's time while still open
        bool Lost;   // a lost link, rather than polling stopped
    };
    // Gaps that touch [fromMs, toMs], in time order.
    std::vector<TGap> Gaps(qint64 fromMs, qint64 toMs) const;

    // The line of a series over [fromMs, toMs] drawn in columns: for each column
    // at most two points, the least and the greatest value under it, in the
    // order they came; a gap or an absent value starts a new segment.
    using TSegment = std::vector<QPointF>;
    std::vector<TSegment> Decimated(int series, qint64 fromMs, qint64 toMs, int columns) const;

    // Whether the line of a series drawn in columns of columnMs goes on from
    // its point at aMs to its next one at bMs: no gap and no answer without
    // the value lie between them.
    bool Joined(int series, qint64 aMs, qint64 bMs, qint64 columnMs) const;

    // The value of a series at or just before ms, as the finest record there
    // holds it: a single answer, or the least and greatest of a second or minute.
    struct TReading {
        qint64 Ms = 0;
        double Low = 0;
        double High = 0;
        bool Valid = false;
    };
    TReading ValueAt(int series, qint64 ms) const;

    // Every record in [fromMs, toMs] at the finest resolution kept for its time,
    // oldest first: an answer once, a second or minute twice (least, greatest).
    void ForEach(qint64 fromMs, qint64 toMs, const std::function<void(qint64 ms, const double* values)>& visit) const;

    std::size_t MemoryBytes() const;

private:
    struct TTier {
        qint64 Resolution = 0; // 0: every answer
        qint64 KeepMs = 0;
        std::deque<qint64> Ms;
        std::deque<double> Low;  // FCount a record
        std::deque<double> High; // likewise; empty for answers
    };
    void AddTo(TTier& tier, qint64 ms, const double* values);
    void Trim(qint64 nowMs);
    // The tiers that give [fromMs, toMs] from the finest one whose resolution
    // is at most columnMs: each with the first index and the end of its part.
    struct TPart {
        const TTier* Tier;
        std::size_t Begin;
        std::size_t End;
    };
    std::vector<TPart> Parts(qint64 fromMs, qint64 toMs, qint64 columnMs) const;

    int FCount;
    std::array<TTier, 3> FTiers;
    std::deque<TGap> FGaps;
    bool FLost = false;
};
