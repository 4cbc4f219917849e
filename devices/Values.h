#pragma once

#include "devices/DeviceKind.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// Every value an answer of a model carries, typed and described once, for the
// outputs of the command line and for anything that follows values over time.
namespace devices {

// What can be read of a model: the status, or one of the items a panel reads.
enum class TItem { Status, Settings, DiscreteTypes, Statistics, Version, Calibration };

enum class TValueKind {
    Number, // a measured or set quantity
    Flag,   // yes or no
    State,  // one of a few texts the device's codes stand for
    Text,   // characters as the device sent them
};

struct TValueInfo {
    QString Key;         // stable English snake_case: the name in every machine-readable output
    QString Caption;     // Russian, as the panel shows it
    QString Unit;        // for machines ("mA", "MPa"); empty when the value has none
    QString UnitCaption; // as the panel shows it ("мА", "МПа")
    TValueKind Kind = TValueKind::Number;
    int Decimals = 0; // numbers: the digits after the point the device resolves
};

// A value of its description's kind: a number, a flag or a text; nothing when
// the answer does not carry it or it does not read as its kind.
using TValue = std::variant<std::monostate, double, bool, QString>;

// The values of an item, in the order the device sends them; empty when the
// model has no such item. Fixed before any answer arrives.
const std::vector<TValueInfo>& ValueInfos(TDeviceKind kind, TItem item);

// The values of an answer to item, one per description; nothing when the
// frame is not such an answer as far as the model's decoder can tell (the
// checksum and the letter are the caller's to check).
std::optional<std::vector<TValue>> DecodeValues(TDeviceKind kind, TItem item, const QByteArray& frame);

} // namespace devices
