/*
 * A fixed table holds one row per model, and lookups turn an index, a request code or a tag into a
 * kind, or a kind into a field of its row. Every lookup by kind goes through KindInfo, so None or
 * any value outside the table gives an empty string or false rather than a row.
 */
#include "devices/DeviceKind.h"

namespace devices {

const std::array<TDeviceKindInfo, DeviceKindCount>& DeviceKinds()
{
    // The fourth model's panel has no reaction to "Стоп": its buttons stay usable.
    static const std::array<TDeviceKindInfo, DeviceKindCount> kinds = {{
        {TDeviceKind::Olvin3M, "Ольвин 3М", "#OV3", "OV3", true, true, "OV3"},
        {TDeviceKind::Selta, "Сельта", "#SLT", "SLT", true, true, "SLT"},
        {TDeviceKind::Olvin4, "Ольвин 4э", "#1", "1", true, true, "OV4"},
        {TDeviceKind::Torvis, "ТОРВИС", "#TRV", "TRV", false, true, "TRV"},
    }};
    return kinds;
}

TDeviceKind KindFromIndex(int index)
{
    // The enum's values are the list positions 0 to 3, so an index converts directly; -1 or 4
    // gives None.
    return index >= 0 && index < DeviceKindCount ? static_cast<TDeviceKind>(index) : TDeviceKind::None;
}

std::optional<TDeviceKindInfo> KindInfo(TDeviceKind kind)
{
    const int index = KindIndex(kind);
    // None is -1, so it is caught here along with any cast value past the last row.
    if (index < 0 || index >= DeviceKindCount)
        return std::nullopt;
    return DeviceKinds()[static_cast<std::size_t>(index)];
}

std::optional<TDeviceKind> KindFromCode(const QByteArray& code)
{
    for (const TDeviceKindInfo& info : DeviceKinds())
        if (code == info.Code)
            return info.Kind;
    return std::nullopt;
}

std::optional<TDeviceKind> KindFromTag(const QByteArray& name)
{
    // Only the input is upper-cased, since the table's codes and tags are upper-case already:
    // "ov4" matches Olvin4 by its tag, and "1" by its code.
    const QByteArray upper = name.toUpper();
    for (const TDeviceKindInfo& info : DeviceKinds())
        if (upper == info.Code || upper == info.Tag)
            return info.Kind;
    return std::nullopt;
}

QByteArray KindTag(TDeviceKind kind)
{
    const auto info = KindInfo(kind);
    return info ? QByteArray(info->Tag) : QByteArray();
}

bool KindHasHook(TDeviceKind kind, THook hook)
{
    const auto info = KindInfo(kind);
    if (!info)
        return false;
    // Any hook other than StopPoll reads HasLinkLost.
    return hook == THook::StopPoll ? info->HasStopPoll : info->HasLinkLost;
}

QString KindListName(TDeviceKind kind)
{
    const auto info = KindInfo(kind);
    return info ? QString::fromUtf8(info->ListName) : QString();
}

QByteArray KindPrefix(TDeviceKind kind)
{
    const auto info = KindInfo(kind);
    return info ? QByteArray(info->Prefix) : QByteArray();
}

} // namespace devices
