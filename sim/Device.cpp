/*
 * Gives every simulated device the common part of answering: matching prefix and address, the
 * silence and refusal switches, and wrapping the model's letter and payload into a frame. Models
 * supply Handle and Step.
 */
#include "sim/Device.h"

#include "devices/Frame.h"

#include <algorithm>
#include <utility>

namespace sim {

TDevice::TDevice(TModel model, QByteArray prefix, QByteArray address, std::uint64_t seed)
    : FRandom(seed), FModel(model), FPrefix(std::move(prefix)), FAddress(std::move(address))
{
}

bool TDevice::Accepts(const QByteArray& body) const
{
    // The body must be longer than prefix and address, so a request with no command is not taken.
    return body.size() > FPrefix.size() + FAddress.size() && body.startsWith(FPrefix) &&
           body.mid(FPrefix.size(), FAddress.size()) == FAddress;
}

std::optional<QByteArray> TDevice::Respond(const QByteArray& body)
{
    // Respond may be called on its own, so it checks again.
    if (!Accepts(body))
        return std::nullopt;
    const QByteArray command = body.mid(FPrefix.size() + FAddress.size());
    // Silence is sticky: the matching request itself gets no answer, and nothing after it does
    // either.
    FSilent = FSilent || (!FSilentFrom.isEmpty() && command.startsWith(FSilentFrom));
    if (FSilent)
        return std::nullopt;
    const bool refused = !FRefused.isEmpty() && command.startsWith(FRefused);
    // A refused command reaches Handle as the lone status letter, so the command itself is never
    // run.
    const auto answer = Handle(refused ? QByteArray(1, devices::StatusLetter) : command);
    if (!answer)
        return std::nullopt;
    return Reply(*answer);
}

QByteArray TDevice::Reply(const QByteArray& letterAndPayload) const
{
    return devices::MakeFrame('~' + FAddress + letterAndPayload);
}

QByteArray Digits(long long value, int width)
{
    long long limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    // Digits(1234, 3) gives "999", Digits(-5, 3) gives "000", and Digits(42, 4) gives "0042".
    value = std::clamp(value, 0LL, limit - 1);
    return QByteArray::number(value).rightJustified(width, '0');
}

bool AllDigits(const QByteArray& text)
{
    // An empty text counts as all digits.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Drift(TRandom& random, int value, int target, int step)
{
    int delta = random.Between(-step, step);
    // A gentle pull keeps a walk near its working point for hours of polling.
    if (value < target && random.Chance(0.3))
        ++delta;
    else if (value > target && random.Chance(0.3))
        --delta;
    return value + delta;
}

} // namespace sim
