/*
 * Checks the device value descriptions and the answer decoder. ValueInfos gives, for each device
 * kind and item, an ordered list of column descriptions, and DecodeValues turns an answer frame
 * into values in the same order, or into nothing. ValueOf ties the two together by finding a key's
 * position among the descriptions and taking the value at that index, so both tests rely on that
 * positional agreement. Rows name the kind, item and frame, and a trace of the frame or key labels
 * each failure.
 */
#include "devices/Values.h"
#include "support/Frames.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using devices::TDeviceKind;
using devices::TItem;
using devices::TValue;

// One value of an answer by its key; an unknown key fails the test.
TValue ValueOf(TDeviceKind kind, TItem item, const std::vector<TValue>& values, const QString& key)
{
    // The description order is the value order, so the key's index selects its value.
    const auto& infos = devices::ValueInfos(kind, item);
    for (std::size_t i = 0; i < infos.size(); ++i)
        if (infos[i].Key == key)
            return values.at(i);
    // An unknown key is recorded as a failure before an absent value is returned.
    ADD_FAILURE() << "no key " << key.toStdString();
    return {};
}

// Every item a model reads is described before any answer: keys are stable
// snake_case and unique within the item, and a decoded answer has a value
// for each description.
TEST(ValuesTest, EveryItemIsDescribedOnceAndDecodesToItsDescription)
{
    // Lowercase first letter, lowercase letters and digits after it, and single underscores that
    // are never leading, trailing or doubled.
    const QRegularExpression snake("^[a-z][a-z0-9]*(_[a-z0-9]+)*$");
    struct Row {
        TDeviceKind Kind;
        TItem Item;
        QByteArray Frame;
        std::size_t Count;
    };
    // Count is the number of descriptions expected for that kind and item, and the number of
    // decoded values too.
    const Row rows[] = {
        {TDeviceKind::Olvin3M, TItem::Status, WithSum("~001TN04550450045622122222003810126234501190\x8C" "0"), 14},
        {TDeviceKind::Olvin3M, TItem::Settings,
         WithSum("~001u10006008001000525018016015045010002015005331001001305300012345"), 23},
        {TDeviceKind::Olvin3M, TItem::Statistics,
         WithSum("~001t0465046004680443043804461004101110182312292322082112090395018001420095031000012345"), 23},
        {TDeviceKind::Olvin3M, TItem::Version, "~001A1234v2.07xx", 3},
        {TDeviceKind::Selta, TItem::Status, WithSum("~001T01603981100478NN"), 14},
        {TDeviceKind::Selta, TItem::Settings, WithSum("~001u0160400050110048020001"), 13},
        {TDeviceKind::Selta, TItem::Statistics, WithSum("~001S01604000501100480200NY"), 14},
        {TDeviceKind::Olvin4, TItem::Status, WithSum("~001T01240100014500610000-003"), 12},
        {TDeviceKind::Torvis, TItem::Status,
         WithSum("~001TN+06.01N+07.51N+08.99N+10.48N+11.98N+13.48N+0.900o------0110100130302130"), 48},
        {TDeviceKind::Torvis, TItem::Settings, WithSum("~001u3208020.0000.0018.0-01.0"), 7},
        {TDeviceKind::Torvis, TItem::DiscreteTypes, WithSum("~001u901010101"), 8},
        {TDeviceKind::Torvis, TItem::Version, WithSum("~001VTRV 2.1"), 1},
        {TDeviceKind::Torvis, TItem::Calibration, WithSum("~001d8123456"), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Frame.toStdString());
        const auto& infos = devices::ValueInfos(row.Kind, row.Item);
        ASSERT_EQ(infos.size(), row.Count);
        QSet<QString> keys;
        for (const devices::TValueInfo& info : infos) {
            EXPECT_TRUE(snake.match(info.Key).hasMatch()) << info.Key.toStdString();
            EXPECT_FALSE(info.Caption.isEmpty()) << info.Key.toStdString();
            // A unit and its caption are either both present or both empty.
            EXPECT_EQ(info.Unit.isEmpty(), info.UnitCaption.isEmpty()) << info.Key.toStdString();
            keys.insert(info.Key);
        }
        // The set drops duplicate keys, so equal sizes mean every key in the item is unique.
        EXPECT_EQ(std::size_t(keys.size()), infos.size());
        const auto values = devices::DecodeValues(row.Kind, row.Item, row.Frame);
        // An empty result means the frame was rejected, so nothing about its size is checked.
        ASSERT_TRUE(values);
        EXPECT_EQ(values->size(), row.Count);
    }
    // What a model does not read has no description and decodes to nothing.
    EXPECT_TRUE(devices::ValueInfos(TDeviceKind::Olvin4, TItem::Settings).empty());
    // An unsupported pair gives an empty optional, not an empty vector.
    EXPECT_FALSE(devices::DecodeValues(TDeviceKind::Selta, TItem::Calibration, "~001d000"));
}

// Values are numbers in their unit, flags or texts, whatever the panel's
// display string was; a field that is not a number of its kind is nothing.
TEST(ValuesTest, ValuesAreTypedAndExact)
{
    const QByteArray seltaStatus = WithSum("~001T01603981100478NY");
    const QByteArray olvin3m = WithSum("~001TN04550450045622122222003810126234501190\x8C" "0");
    const QByteArray olvin4 = WithSum("~001T0124XX12014500610000-003");
    const QByteArray torvisSettings = WithSum("~001u3208020.0000.0018.0-01.0");
    struct Row {
        TDeviceKind Kind;
        TItem Item;
        QByteArray Frame;
        QString Key;
        TValue Expected;
    };
    // Expected numbers are compared exactly, so a decoder that rounded to the digits the panel
    // displays would fail here. Rows expecting TValue() check that a field which is not a number
    // of its kind decodes to nothing.
    const Row rows[] = {
        // 398 counts of a 0-5 mA sensor: 398/160 mA, the panel's "2,48  мА".
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch1_current", 2.4875},
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch1_limit", 1.6},
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch1_pressure", 0.796},
        // 478 counts of a 4-20 mA sensor: "12  мА" and "12,0  мА" on the panel alike.
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch2_current", 11.95},
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch2_pressure", 0.4969},
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch1_depressurised", false},
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch2_depressurised", true},
        {TDeviceKind::Selta, TItem::Status, seltaStatus, "ch2_sensor", QStringLiteral("4-20 мА")},
        {TDeviceKind::Olvin3M, TItem::Status, olvin3m, "current_a", 45.5},
        {TDeviceKind::Olvin3M, TItem::Status, olvin3m, "voltage_c", 220.0},
        {TDeviceKind::Olvin3M, TItem::Status, olvin3m, "pressure", 3.81},
        {TDeviceKind::Olvin3M, TItem::Status, olvin3m, "state", QStringLiteral("Двигатель работает")},
        {TDeviceKind::Olvin3M, TItem::Status, olvin3m, "bubbling", QStringLiteral("Выключен, датчик замок.")},
        {TDeviceKind::Olvin3M, TItem::Settings,
         WithSum("~001u10006008001000525018016015045010002015005331001001305300012345"), "pressure_low", 1.5},
        {TDeviceKind::Olvin4, TItem::Status, olvin4, "ch1_value", 12.4},
        {TDeviceKind::Olvin4, TItem::Status, olvin4, "ch2_value", TValue()},
        {TDeviceKind::Olvin4, TItem::Status, olvin4, "ch6_value", TValue()},
        {TDeviceKind::Olvin4, TItem::Status, olvin4, "ch6_state", QStringLiteral("Ток больше максимального")},
        {TDeviceKind::Torvis, TItem::Settings, torvisSettings, "alarm_low", -1.0},
        {TDeviceKind::Torvis, TItem::Settings, torvisSettings, "sensor_type", QStringLiteral("4 - 20 мА")},
        {TDeviceKind::Torvis, TItem::Settings, torvisSettings, "upper", 20.0},
        {TDeviceKind::Torvis, TItem::Settings, torvisSettings, "channel", 3.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Key.toStdString());
        const auto values = devices::DecodeValues(row.Kind, row.Item, row.Frame);
        ASSERT_TRUE(values);
        // The comparison also checks the kind of value, so a number, a flag and a text never match
        // each other.
        EXPECT_EQ(ValueOf(row.Kind, row.Item, *values, row.Key), row.Expected);
    }
}

} // namespace
