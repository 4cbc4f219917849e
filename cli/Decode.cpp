/*
 * Turns a model and the item wanted into a plan: one request frame, the letter its answer should
 * carry and what that answer holds, or else a refusal text and nothing to send. PlanRead chooses
 * the plan, NoRead gives the refusal for pairs no branch accepts, and AnswerAddress takes the
 * address out of an answer so it can be compared with the one asked.
 */
#include "cli/Decode.h"

#include "cli/Messages.h"
#include "devices/Frame.h"
#include "devices/Olvin3M.h"
#include "devices/Selta.h"
#include "devices/Torvis.h"

namespace cli {

namespace {

using devices::TDeviceKind;
using devices::TItem;

QString NoRead(TDeviceKind kind, TReadWhat what)
{
    // Indexed by the value of TReadWhat, so these names follow its order. They stay English inside
    // the Russian text too.
    static const char* const names[] = {"settings", "statistics", "version", "calibration"};
    return Text(TMsg::NotForModel).arg(devices::KindListName(kind), QLatin1String(names[int(what)]));
}

} // namespace

QByteArray StatusRequest(TDeviceKind kind, const QByteArray& number) { return devices::Request(kind, number, "T"); }

TReadPlan PlanRead(TDeviceKind kind, TReadWhat what, const QByteArray& number, int channel)
{
    // Only Torvis takes a channel. Any other model given one is refused here, before its items are
    // looked at.
    if (channel != 0 && kind != TDeviceKind::Torvis)
        return {{}, 0, Text(TMsg::UnknownOption).arg("read", "--channel")};
    switch (kind) {
    case TDeviceKind::Olvin3M:
        if (what == TReadWhat::Settings)
            return {olvin3m::Request(number, "u"), olvin3m::SettingsLetter, {}, true, TItem::Settings};
        if (what == TReadWhat::Statistics)
            return {olvin3m::Request(number, "t"), olvin3m::StatisticsLetter, {}, true, TItem::Statistics};
        // The identification request takes no number, and only this plan reads its answer without
        // a checksum.
        if (what == TReadWhat::Version)
            return {olvin3m::IdentificationRequest(), olvin3m::IdentificationLetter, {}, false, TItem::Version};
        // A break ends at NoRead below, so an item the model lacks, such as a version of the
        // Сельта, gets the not-for-model refusal.
        break;
    case TDeviceKind::Selta:
        if (what == TReadWhat::Settings)
            return {selta::Request(number, "u"), selta::SettingsLetter, {}, true, TItem::Settings};
        if (what == TReadWhat::Statistics)
            return {selta::Request(number, "S"), selta::StatisticsLetter, {}, true, TItem::Statistics};
        break;
    case TDeviceKind::Torvis: {
        if (what == TReadWhat::Version)
            return {torvis::VersionRequest(number), torvis::VersionLetter, {}, true, TItem::Version};
        if (what == TReadWhat::Statistics)
            break;
        // The panel's own checks of the channel give the request or its message.
        const devices::TChecked checked =
            what == TReadWhat::Settings
                ? (channel == 9 ? devices::TChecked::Accept(torvis::DiscreteTypesRequest(number))
                                : torvis::CheckSettingsRead(number, channel))
                : torvis::CheckCalibrationRead(number, channel);
        // Tested after the request is built, so a missing --channel is reported as missing and not
        // as a bad channel 0.
        if (channel == 0)
            return {{}, 0, Text(TMsg::MissingOption).arg(QStringLiteral("--channel"))};
        if (!checked.Accepted())
            return {{},
                    0,
                    Text(TMsg::BadValue)
                        .arg(QStringLiteral("--channel"), QString::number(channel),
                             English() ? QStringLiteral("a channel 1 to 8 is expected")
                                       : QStringLiteral("ожидается канал от 1 до 8"))};
        if (what == TReadWhat::Calibration)
            return {checked.Frame, torvis::CalibrationLetter, {}, true, TItem::Calibration};
        // Channel 9 of settings asks for the discrete types instead, and the plan's item says so.
        return {checked.Frame, torvis::SettingsLetter, {}, true,
                channel == 9 ? TItem::DiscreteTypes : TItem::Settings};
    }
    default:
        break;
    }
    return {{}, 0, NoRead(kind, what)};
}

// Skips the frame's first character and takes the next three, so "X001abc" gives "001". A frame of
// 3 characters or fewer gives an empty address.
QByteArray AnswerAddress(const QByteArray& frame) { return frame.size() >= 4 ? frame.mid(1, 3) : QByteArray(); }

} // namespace cli
