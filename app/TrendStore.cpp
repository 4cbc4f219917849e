/*
 * Keeps every series' values over time in three tiers: every sample for an hour, per-second
 * low/high buckets for a day, and per-minute buckets for a month. Each tier holds a time deque
 * plus flat rows of FCount values. Add writes a sample to all tiers, trims each to its own age and
 * records gaps: a pause longer than PauseMs, or a lost link that MarkLost opens and the next Add
 * closes. Readers go through Parts, which joins the tiers into one time-ordered run without
 * overlap, coarse for old times and fine for recent ones.
 */
#include "app/TrendStore.h"

#include <algorithm>
#include <cmath>

TTrendStore::TTrendStore(int seriesCount) : FCount(std::max(0, seriesCount))
{
    // Resolution 0 marks the raw tier, which has no buckets and no High rows.
    FTiers[0].Resolution = 0;
    FTiers[0].KeepMs = HourMs;
    FTiers[1].Resolution = 1000;
    FTiers[1].KeepMs = DayMs;
    FTiers[2].Resolution = 60'000;
    FTiers[2].KeepMs = MonthMs;
}

qint64 TTrendStore::FirstMs() const
{
    // Coarsest first, as it reaches furthest back; 0 when every tier is empty.
    for (auto tier = FTiers.rbegin(); tier != FTiers.rend(); ++tier)
        if (!tier->Ms.empty())
            return tier->Ms.front();
    return 0;
}

qint64 TTrendStore::LastMs() const { return Empty() ? 0 : FTiers[0].Ms.back(); }

void TTrendStore::AddTo(TTier& tier, qint64 ms, const double* values)
{
    if (tier.Resolution == 0) {
        tier.Ms.push_back(ms);
        tier.Low.insert(tier.Low.end(), values, values + FCount);
        return;
    }
    // Bucket start is ms floored to the resolution, so 12 345 ms in the second tier goes to 12
    // 000.
    const qint64 start = ms - ms % tier.Resolution;
    if (tier.Ms.empty() || tier.Ms.back() != start) {
        tier.Ms.push_back(start);
        tier.Low.insert(tier.Low.end(), values, values + FCount);
        tier.High.insert(tier.High.end(), values, values + FCount);
        return;
    }
    // Same bucket: the last row widens to each non-NaN value, and a stored NaN gives way to the
    // first real one. A bucket thus stays NaN only while all its values were NaN.
    const std::size_t at = tier.Low.size() - std::size_t(FCount);
    for (int i = 0; i < FCount; ++i) {
        const double v = values[i];
        if (std::isnan(v))
            continue;
        double& low = tier.Low[at + std::size_t(i)];
        double& high = tier.High[at + std::size_t(i)];
        if (std::isnan(low) || v < low)
            low = v;
        if (std::isnan(high) || v > high)
            high = v;
    }
}

void TTrendStore::Add(qint64 ms, const double* values)
{
    if (!Empty()) {
        // Time never goes back, which keeps each tier's Ms sorted for the readers' binary
        // searches.
        ms = std::max(ms, LastMs());
        if (FLost) {
            // An open lost link closes at this sample. Otherwise, a pause longer than PauseMs
            // becomes a gap marked as not lost.
            FGaps.back().ToMs = ms;
            FLost = false;
        } else if (ms - LastMs() > PauseMs) {
            FGaps.push_back({LastMs(), ms, false});
        }
    }
    FLost = false;
    for (TTier& tier : FTiers)
        AddTo(tier, ms, values);
    Trim(ms);
}

void TTrendStore::MarkLost(qint64 ms)
{
    Q_UNUSED(ms);
    // Ignored when there is no data or a loss is already open. ms is unused: the gap opens at the
    // last sample and the next Add closes it.
    if (Empty() || FLost)
        return;
    FLost = true;
    FGaps.push_back({LastMs(), LastMs(), true});
}

void TTrendStore::Trim(qint64 nowMs)
{
    for (TTier& tier : FTiers) {
        while (!tier.Ms.empty() && tier.Ms.front() < nowMs - tier.KeepMs) {
            tier.Ms.pop_front();
            tier.Low.erase(tier.Low.begin(), tier.Low.begin() + FCount);
            if (!tier.High.empty())
                tier.High.erase(tier.High.begin(), tier.High.begin() + FCount);
        }
    }
    const qint64 first = FirstMs();
    // Gaps that end before the earliest kept time are dropped. An open lost gap, always the last
    // one, is kept so that Add can close it.
    while (!FGaps.empty() && FGaps.front().ToMs < first && !(FLost && FGaps.size() == 1))
        FGaps.pop_front();
}

std::vector<TTrendStore::TGap> TTrendStore::Gaps(qint64 fromMs, qint64 toMs) const
{
    std::vector<TGap> out;
    for (const TGap& gap : FGaps)
        if (gap.ToMs >= fromMs && gap.FromMs <= toMs)
            out.push_back(gap);
    return out;
}

std::vector<TTrendStore::TPart> TTrendStore::Parts(qint64 fromMs, qint64 toMs, qint64 columnMs) const
{
    // Picks the finest tier whose resolution fits in a column; columns of a minute or more read
    // the minute tier only.
    const int finest = columnMs >= FTiers[2].Resolution ? 2 : columnMs >= FTiers[1].Resolution ? 1 : 0;
    std::vector<TPart> parts;
    for (int i = 2; i >= finest; --i) {
        const TTier& tier = FTiers[std::size_t(i)];
        // A coarser tier gives only what the finer one no longer holds.
        qint64 end = toMs;
        bool inclusive = true;
        // Each coarser tier stops just before the first time the next finer one holds, so no time
        // is read twice. The finest tier runs up to toMs inclusive.
        if (i > finest && !FTiers[std::size_t(i - 1)].Ms.empty()) {
            end = std::min(toMs, FTiers[std::size_t(i - 1)].Ms.front());
            inclusive = false;
        }
        const auto begin = std::lower_bound(tier.Ms.begin(), tier.Ms.end(), fromMs);
        const auto last =
            inclusive ? std::upper_bound(begin, tier.Ms.end(), end) : std::lower_bound(begin, tier.Ms.end(), end);
        if (begin < last)
            parts.push_back({&tier, std::size_t(begin - tier.Ms.begin()), std::size_t(last - tier.Ms.begin())});
    }
    return parts;
}

std::vector<TTrendStore::TSegment> TTrendStore::Decimated(int series, qint64 fromMs, qint64 toMs, int columns) const
{
    std::vector<TSegment> out;
    if (series < 0 || series >= FCount || columns <= 0 || toMs <= fromMs)
        return out;
    const qint64 span = toMs - fromMs;
    const std::vector<TGap> gaps = Gaps(fromMs, toMs);
    std::size_t gap = 0;

    TSegment segment;
    int column = -1;
    double low = 0, high = 0;
    qint64 lowMs = 0, highMs = 0;
    // Emits a column's low and high points in the order they occurred, or one point when both are
    // the same, so a column holds at most two points.
    const auto flushColumn = [&] {
        if (column < 0)
            return;
        const QPointF a(double(lowMs), low);
        const QPointF b(double(highMs), high);
        if (lowMs > highMs) {
            segment.push_back(b);
            segment.push_back(a);
        } else {
            segment.push_back(a);
            if (lowMs != highMs || low != high)
                segment.push_back(b);
        }
        column = -1;
    };
    const auto breakLine = [&] {
        flushColumn();
        if (!segment.empty())
            out.push_back(std::move(segment));
        segment.clear();
    };

    qint64 previous = -1;
    // Column width picks the tiers: 60 000 ms over 600 columns is 100 ms, which reads raw samples
    // wherever the raw tier holds them.
    for (const TPart& part : Parts(fromMs, toMs, span / columns)) {
        const TTier& tier = *part.Tier;
        const bool buckets = !tier.High.empty();
        for (std::size_t r = part.Begin; r < part.End; ++r) {
            const qint64 ms = tier.Ms[r];
            const std::size_t at = r * std::size_t(FCount) + std::size_t(series);
            const double lo = tier.Low[at];
            const double hi = buckets ? tier.High[at] : lo;
            if (previous >= 0) {
                // Passes gaps that end at or before the previous row. If the next gap starts
                // before this row, the two rows straddle it and the line breaks: with previous
                // 1000 and a gap of 1500..4000, ms 4000 breaks.
                while (gap < gaps.size() && gaps[gap].ToMs <= previous)
                    ++gap;
                if (gap < gaps.size() && gaps[gap].FromMs < ms)
                    breakLine();
            }
            previous = ms;
            // A NaN row breaks the line and adds no point.
            if (std::isnan(lo)) {
                breakLine();
                continue;
            }
            // Clamped so ms equal to toMs lands in the last column: from 0 to 60 000 over 600
            // columns, 59 950 and 60 000 both go to column 599.
            const int c = int(std::min<qint64>((ms - fromMs) * columns / span, columns - 1));
            if (c != column) {
                flushColumn();
                column = c;
                low = lo;
                high = hi;
                lowMs = highMs = ms;
                continue;
            }
            if (lo < low) {
                low = lo;
                lowMs = ms;
            }
            if (hi > high) {
                high = hi;
                highMs = ms;
            }
        }
    }
    breakLine();
    return out;
}

bool TTrendStore::Joined(int series, qint64 aMs, qint64 bMs, qint64 columnMs) const
{
    if (series < 0 || series >= FCount)
        return false;
    for (const TGap& gap : FGaps)
        if (gap.FromMs < bMs && gap.ToMs > aMs)
            return false;
    for (const TPart& part : Parts(aMs + 1, bMs - 1, columnMs))
        for (std::size_t r = part.Begin; r < part.End; ++r)
            if (std::isnan(part.Tier->Low[r * std::size_t(FCount) + std::size_t(series)]))
                return false;
    return true;
}

TTrendStore::TReading TTrendStore::ValueAt(int series, qint64 ms) const
{
    TReading reading;
    if (series < 0 || series >= FCount)
        return reading;
    // Finest tier first: the first tier that holds a row at or before ms gives the latest such
    // row.
    for (const TTier& tier : FTiers) {
        if (tier.Ms.empty() || tier.Ms.front() > ms)
            continue;
        const auto after = std::upper_bound(tier.Ms.begin(), tier.Ms.end(), ms);
        const std::size_t r = std::size_t(after - tier.Ms.begin()) - 1;
        const std::size_t at = r * std::size_t(FCount) + std::size_t(series);
        reading.Ms = tier.Ms[r];
        reading.Low = tier.Low[at];
        reading.High = tier.High.empty() ? reading.Low : tier.High[at];
        reading.Valid = !std::isnan(reading.Low);
        return reading;
    }
    return reading;
}

void TTrendStore::ForEach(qint64 fromMs, qint64 toMs,
                          const std::function<void(qint64 ms, const double* values)>& visit) const
{
    // Column width 0 reads the finest tier available at each time.
    for (const TPart& part : Parts(fromMs, toMs, 0)) {
        const TTier& tier = *part.Tier;
        for (std::size_t r = part.Begin; r < part.End; ++r) {
            std::vector<double> row(tier.Low.begin() + std::ptrdiff_t(r * std::size_t(FCount)),
                                    tier.Low.begin() + std::ptrdiff_t((r + 1) * std::size_t(FCount)));
            visit(tier.Ms[r], row.data());
            // A bucket row is visited twice at the same time, first with its lows and then with
            // its highs; a raw row is visited once.
            if (tier.High.empty())
                continue;
            row.assign(tier.High.begin() + std::ptrdiff_t(r * std::size_t(FCount)),
                       tier.High.begin() + std::ptrdiff_t((r + 1) * std::size_t(FCount)));
            visit(tier.Ms[r], row.data());
        }
    }
}

std::size_t TTrendStore::MemoryBytes() const
{
    // Counts only the stored times, values and gaps, not the containers' own overhead.
    std::size_t bytes = FGaps.size() * sizeof(TGap);
    for (const TTier& tier : FTiers)
        bytes += tier.Ms.size() * sizeof(qint64) + (tier.Low.size() + tier.High.size()) * sizeof(double);
    return bytes;
}
