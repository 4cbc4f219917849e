#pragma once

#include "sim/Device.h"

#include <QByteArray>

#include <functional>
#include <map>

namespace sim {

// Makes the units look like a real plant to someone exploring with the
// simulator: beside the slow walk and noise of each value (the devices' own
// steps), now and then every fault state a model's panel can show, each at
// least once in every cycle of polling, the first after a few seconds:
// the "Ольвин 3М" alarms (its pump stops and starts again after each), the
// "Сельта" depressurisation of either channel, the "Ольвин 4э" state codes on
// channel 5, the "ТОРВИС" sensor faults and values beyond the alarm levels.
class TMotion {
public:
    using TClock = std::function<qint64()>; // milliseconds, going forward
    explicit TMotion(qint64 cycleMs = 60'000, TClock clock = {});

    // For TBus::SetBeforeAnswer: acts before a status request is answered.
    void BeforeAnswer(TDevice& device, const QByteArray& body);

    // The episodes of a model in one cycle.
    static int EpisodeCount(TModel model);
    // The episode under way at elapsedMs of polling, or -1.
    int EpisodeAt(TModel model, qint64 elapsedMs) const;

private:
    struct TState {
        qint64 StartMs = -1;
        int Episode = -1;
        double SavedValue = 0; // what an episode overrode
    };
    void Begin(TDevice& device, TState& state);
    void Hold(TDevice& device, TState& state);
    void End(TDevice& device, TState& state);

    qint64 FCycleMs;
    TClock FClock;
    std::map<const TDevice*, TState> FStates;
};

} // namespace sim
