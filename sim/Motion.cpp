/*
 * Plays each model's fault states in a repeating cycle against every live device that is polled
 * for status. BeforeAnswer is the only entry point: on each status request it looks up or creates
 * the device's TState in FStates, starts that device's cycle at its first request, and asks
 * EpisodeAt which episode the elapsed time falls in. When the episode changes, End undoes the old
 * one before Begin applies the new one. While an episode lasts, Hold reapplies any value the
 * device's own step would drift back. SavedValue carries the overridden value from Begin to End.
 */
#include "sim/Motion.h"

#include "sim/Olvin3.h"
#include "sim/Olvin4.h"
#include "sim/Selta.h"
#include "sim/Torvis.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace sim {

namespace {

// EpisodeCount gives this model one episode per letter here, and Begin indexes it by episode
// number.
constexpr char Olvin3Alarms[] = "AUDHS";
// The ТОРВИС channels (from 0) that show a fault in turn.
constexpr int TorvisChannel[] = {2, 3, 4, 5};

// A level as the unit keeps it ("018.0", "-01.0"); a leading "0" stands for "+".
double LevelOf(const QByteArray& wire)
{
    // The sign comes from the first character, so "-01.0" reads "01.0" as 1.0 and returns -1.0,
    // while "018.0" gives 18.0.
    const double value = wire.mid(1).trimmed().toDouble();
    return wire.startsWith('-') ? -value : value;
}

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The cycle is never shorter than 100 ms, which keeps the modulo in EpisodeAt away from zero; an
// empty clock falls back to the steady clock.
TMotion::TMotion(qint64 cycleMs, TClock clock) : FCycleMs(std::max<qint64>(cycleMs, 100)), FClock(std::move(clock))
{
    if (!FClock)
        FClock = SteadyMs;
}

int TMotion::EpisodeCount(TModel model)
{
    switch (model) {
    case TModel::Olvin3M:
        // sizeof counts the terminating null, so one is taken off to count only the letters.
        return int(sizeof Olvin3Alarms - 1);
    case TModel::Selta:
        return 2;
    case TModel::Olvin4:
        return 4;
    case TModel::Torvis:
        return int(std::size(TorvisChannel));
    case TModel::None:
        break;
    }
    return 0;
}

int TMotion::EpisodeAt(TModel model, qint64 elapsedMs) const
{
    const int count = EpisodeCount(model);
    if (count == 0 || elapsedMs < 0)
        return -1;
    // The first a few seconds in, then one after the other, each for three
    // fifths of its slot, so that the normal state shows between them.
    const double phase = double(elapsedMs % FCycleMs);
    // Worked example with a 60000 ms cycle and four episodes: first is 9000 and slot is 12000. At
    // phase 15000 the offset is 6000, which is episode 0 and under 0.6 × 12000 = 7200, so the
    // episode is shown. At phase 20000 the offset is 11000, still slot 0, but past 7200, so the
    // result is -1.
    const double first = 0.15 * double(FCycleMs);
    const double slot = 0.8 * double(FCycleMs) / count;
    if (phase < first)
        return -1;
    const int episode = int((phase - first) / slot);
    // Past the last slot, phase - first can reach 0.8 of the cycle, which yields episode == count
    // and is rejected.
    if (episode >= count || phase - first - episode * slot >= 0.6 * slot)
        return -1;
    return episode;
}

void TMotion::BeforeAnswer(TDevice& device, const QByteArray& body)
{
    // Only live devices answering a request of exactly prefix, address and 'T' take part; any
    // other body leaves the state untouched.
    if (!device.Live() || body != device.Prefix() + device.Address() + 'T')
        return;
    // Entries are keyed by device address and never erased, so each device keeps its own start
    // time and episode for as long as this object lives.
    TState& state = FStates[&device];
    const qint64 now = FClock();
    if (state.StartMs < 0)
        state.StartMs = now;
    const int episode = EpisodeAt(device.Model(), now - state.StartMs);
    // End must run before Episode is overwritten, because End reads the old index to know which
    // channel to restore.
    if (episode != state.Episode) {
        if (state.Episode >= 0)
            End(device, state);
        state.Episode = episode;
        if (episode >= 0)
            Begin(device, state);
    }
    if (episode >= 0)
        Hold(device, state);
}

void TMotion::Begin(TDevice& device, TState& state)
{
    const int k = state.Episode;
    if (auto* o = dynamic_cast<TOlvin3*>(&device)) {
        // An alarm stops the pump: its currents fall, and rise again after.
        o->Status.State = Olvin3Alarms[k];
        o->Running = false;
    } else if (auto* s = dynamic_cast<TSelta*>(&device)) {
        s->Channel[k].Sealed = 'Y';
    } else if (auto* f = dynamic_cast<TOlvin4*>(&device)) {
        // Fault codes run from 1 to the episode count; End writes 0 back.
        f->Channel[4].Fault = k + 1;
    } else if (auto* t = dynamic_cast<TTorvis*>(&device)) {
        TTorvis::TAnalog& a = t->Analog[std::size_t(TorvisChannel[k])];
        if (k == 0)
            a.Failure = 'E';
        else if (k == 1)
            a.Failure = 'e';
        else
            state.SavedValue = a.Value;
        t->Refresh();
    }
}

void TMotion::Hold(TDevice& device, TState& state)
{
    auto* t = dynamic_cast<TTorvis*>(&device);
    if (!t || state.Episode < 2)
        return;
    // Held beyond the alarm level against the unit's pull towards the middle.
    TTorvis::TAnalog& a = t->Analog[std::size_t(TorvisChannel[state.Episode])];
    // Example: Upper 100 and Lower 0 give a span of 100, so episode 2 with AlarmHigh 80 holds 83,
    // and episode 3 with AlarmLow 20 holds 17.
    const double span = LevelOf(a.Upper) - LevelOf(a.Lower);
    a.Value = state.Episode == 2 ? LevelOf(a.AlarmHigh) + 0.03 * span : LevelOf(a.AlarmLow) - 0.03 * span;
    t->Refresh();
}

void TMotion::End(TDevice& device, TState& state)
{
    const int k = state.Episode;
    if (auto* o = dynamic_cast<TOlvin3*>(&device)) {
        o->Status.State = 'N';
        o->Running = true;
    } else if (auto* s = dynamic_cast<TSelta*>(&device)) {
        s->Channel[k].Sealed = 'N';
    } else if (auto* f = dynamic_cast<TOlvin4*>(&device)) {
        f->Channel[4].Fault = 0;
    } else if (auto* t = dynamic_cast<TTorvis*>(&device)) {
        TTorvis::TAnalog& a = t->Analog[std::size_t(TorvisChannel[k])];
        if (k < 2)
            a.Failure = 0;
        else
            a.Value = state.SavedValue;
        t->Refresh();
    }
}

} // namespace sim
