/*
 * Decodes the status, settings and statistics answers of the two-channel unit, converts channel
 * counts to and from current, pressure and level, and checks and builds the "D", "W" and "B" write
 * requests. The decoders read fixed positions in the frame, where a sensor-type character comes
 * just before each channel's three-digit fields. ChannelNumber turns a count into a value, and
 * FormatChannelValue, SettingsFieldValue and StatisticsLines build their text on it.
 * ChannelValueToCode does the reverse for writes, and CheckMaxAndMin refuses bad input before any
 * request is built.
 */
#include "devices/Selta.h"

#include "devices/NumberFormat.h"

#include <cmath>

namespace selta {
namespace {

using devices::DigitsAt;

// Hundredths of a MPa per count above 4 mA of a 4-20 mA sensor, per MPa of limit.
constexpr double kFactor420 = 0.156258;

// Reads one channel of the shared layout: the sensor type one character before typePos, then
// limit, maximum and minimum as three-digit fields at typePos+1, +4 and +7. If any field is not
// all digits, the whole record is nothing.
std::optional<ChannelRecord> Record(const QByteArray& frame, int typePos)
{
    const auto limit = DigitsAt(frame, typePos + 1, 3);
    const auto maximum = DigitsAt(frame, typePos + 4, 3);
    const auto minimum = DigitsAt(frame, typePos + 7, 3);
    if (!limit || !maximum || !minimum)
        return std::nullopt;
    return ChannelRecord{frame.at(typePos - 1), *limit, *maximum, *minimum};
}

QString ChannelMessage(const char* text, int number) { return QString::fromUtf8(text).arg(number); }

// The two spaces separate the four value characters from the unit.
QString UnitSuffix(int mode) { return QStringLiteral("  ") + UnitLabel(mode); }

} // namespace

// Channel 1 has its type at 5 and its fields at 7 and 10. Channel 2 has its type at 12 and its
// fields at 14 and 17. Positions 19 and 20 hold the two depressurisation flags.
std::optional<Status> DecodeStatusFrame(const QByteArray& frame)
{
    if (!devices::PayloadReaches(frame, 21))
        return std::nullopt;
    Status s;
    for (int ch = 0; ch < 2; ++ch) {
        const int typePos = ch == 0 ? 6 : 13;
        const auto limit = DigitsAt(frame, typePos + 1, 3);
        const auto count = DigitsAt(frame, typePos + 4, 3);
        if (!limit || !count)
            return std::nullopt;
        // Only 'N' means the sensor is sealed; any other character counts as depressurised.
        s.Channel[ch] = ChannelStatus{frame.at(typePos - 1), *limit, *count, frame.at(19 + ch) != 'N'};
    }
    return s;
}

// The channel records start at 6 and 16, so the second channel's minimum ends at 24, and the alarm
// character is at 25.
std::optional<Settings> DecodeSettingsFrame(const QByteArray& frame)
{
    if (!devices::PayloadReaches(frame, 26))
        return std::nullopt;
    const auto ch1 = Record(frame, 6);
    const auto ch2 = Record(frame, 16);
    if (!ch1 || !ch2)
        return std::nullopt;
    return Settings{{*ch1, *ch2}, frame.at(25)};
}

// Same records as the settings answer, but positions 25 and 26 carry a depressurisation flag per
// channel, where 'N' means none.
std::optional<Statistics> DecodeStatisticsFrame(const QByteArray& frame)
{
    if (!devices::PayloadReaches(frame, 27))
        return std::nullopt;
    const auto ch1 = Record(frame, 6);
    const auto ch2 = Record(frame, 16);
    if (!ch1 || !ch2)
        return std::nullopt;
    return Statistics{{*ch1, *ch2}, {frame.at(25) != 'N', frame.at(26) != 'N'}};
}

// Any mode other than the three named ones falls to mA, the same as the current default in
// ChannelNumber.
QString UnitLabel(int mode)
{
    switch (mode) {
    case dmPressureMPa:
        return QStringLiteral("МПа");
    case dmPressureKgf:
        return QStringLiteral("кг/см");
    case dmLevel:
        return QStringLiteral("м");
    default:
        return QStringLiteral("мА");
    }
}

// limit is in MPa. For a 0-5 mA sensor, count 800 gives 5 mA, and with limit 1 it gives p = 100,
// i.e. 1 MPa. For a 4-20 mA sensor, count 160 is 4 mA and p = 0. Count 800 is 20 mA and p is about
// 100. kgf/cm² and level in metres are the MPa value times 10.2 and 102.
double ChannelNumber(int mode, char sensorType, int count, double limit)
{
    double current = 0;
    double p = 0; // hundredths of a MPa
    if (sensorType == '0') {
        current = count / 160.0;
        p = count / 8.0 * limit;
    } else {
        current = count / 40.0;
        p = (count - 160) * kFactor420 * limit;
    }
    switch (mode) {
    case dmPressureMPa:
        return p / 100;
    case dmPressureKgf:
        return p / 100 * 10.2;
    case dmLevel:
        return p / 100 * 102;
    default:
        return current;
    }
}

// The value text is cut to four characters, so a text such as "12,345" shows as "12,3", followed
// by two spaces and the unit.
QString FormatChannelValue(int mode, char sensorType, int count, double limit)
{
    const double value = ChannelNumber(mode, sensorType, count, limit);
    QString text = devices::FormatGeneral(value);
    // Four characters of an exponent form would read as a different number;
    // such a small magnitude is what four characters of the fixed form show.
    if (text.contains(QLatin1Char('E')) && std::fabs(value) < 1)
        text = value < 0 ? QStringLiteral("-0,0") : QStringLiteral("0,00");
    return text.left(4) + UnitSuffix(mode);
}

// The inverse of ChannelNumber. For example, MPa mode with limit 1 and value 1.0 gives v = 100. A
// 0-5 mA sensor then gives 8·100/1 = 800, sent as "800". A 4-20 mA sensor gives 100/0.156258 + 160
// ≈ 799.97, which rounds to 800. Current mode ignores the limit, so 2.5 mA on a 0-5 mA sensor
// gives "400".
QByteArray ChannelValueToCode(int mode, int sensorIndex, double value, double limit)
{
    double n = 0;
    if (mode == dmCurrent) {
        n = value * (sensorIndex == 0 ? 160 : 40);
    } else {
        double v = 100 * value;
        if (mode == dmPressureKgf)
            v = 100 * value / 10.2;
        else if (mode == dmLevel)
            v = 100 * value / 102;
        // Only the pressure and level modes divide by the limit, so only they need this guard.
        if (limit == 0)
            return QByteArray();
        n = sensorIndex == 0 ? 8 * v / limit : v / (kFactor420 * limit) + 160;
    }
    // Default rounding mode: nearest, halves to the even neighbour.
    n = std::nearbyint(n);
    // A negative count, one above 999 or a NaN all fail this test and give an empty code.
    if (!(n >= 0 && n <= 999))
        return QByteArray();
    // Small counts are padded with zeros, so 8 is sent as "008".
    return QByteArray::number(static_cast<int>(n)).rightJustified(3, '0');
}

// Anything from the first blank on, such as the unit, is dropped. The comma is then removed and
// the result is padded to three digits. For example, "1,5  МПа" becomes "15" and then "150", which
// the d,dd field shows as 1,50.
QString ValueToMaskDigits(const QString& valueText, bool twoIntegerDigits)
{
    QString s = valueText;
    if (const int blank = s.indexOf(QLatin1Char(' ')); blank >= 0)
        s.truncate(blank);
    const std::optional<double> x = devices::ParseNumber(s);
    if (!x || *x < 0)
        return QString();
    if (*x == 0)
        return QStringLiteral("000");
    // A value of the field's capacity or more would land its digits in the
    // wrong places: 81,6 m in a d,dd field would read 8,16.
    if (*x >= (twoIntegerDigits ? 100.0 : 10.0))
        return QString();
    if (const int comma = s.indexOf(QLatin1Char(',')); comma >= 0)
        s.remove(comma, 1);
    // In a dd,d field a value below 10 needs a leading zero, so "4,0" becomes "40", then "040",
    // which shows as 04,0.
    if (twoIntegerDigits && *x < 10)
        s.prepend(QLatin1Char('0'));
    if (s.size() == 1)
        s.append(QStringLiteral("00"));
    else if (s.size() == 2)
        s.append(QLatin1Char('0'));
    return s.left(3);
}

// A 4-20 mA current reaches 999/40 ≈ 24,98 mA, which does not fit d,dd.
bool UsesTwoIntegerDigits(int mode, int sensorIndex) { return mode == dmCurrent && sensorIndex != 0; }

// A field left empty gets a tool tip only when the value is too large for it; a negative value
// leaves the field empty with no tip.
TFieldValue SettingsFieldValue(int mode, char sensorType, int count, double limit, bool twoIntegerDigits)
{
    TFieldValue field;
    field.Digits = ValueToMaskDigits(FormatChannelValue(mode, sensorType, count, limit), twoIntegerDigits);
    const double value = ChannelNumber(mode, sensorType, count, limit);
    if (field.Digits.isEmpty() && value >= (twoIntegerDigits ? 100.0 : 10.0)) {
        const QString shown = devices::FormatFixed(value, 2);
        field.ToolTip = QStringLiteral("Значение %1 %2 не помещается в поле").arg(shown, UnitLabel(mode));
    }
    return field;
}

QStringList StatisticsLines(const Statistics& stats, int mode1, int mode2, const QTime& time)
{
    const QString ch1 = QStringLiteral("Канал №1  ");
    const QString ch2 = QStringLiteral("Канал №2  ");
    const ChannelRecord& r1 = stats.Channel[0];
    const ChannelRecord& r2 = stats.Channel[1];
    // The frame holds limits in hundredths of a MPa, while ChannelNumber expects MPa, so 150
    // becomes 1.5.
    const double limit1 = r1.Limit / 100.0;
    const double limit2 = r2.Limit / 100.0;
    auto sensorName = [](char type) { return type == '0' ? QStringLiteral("0 - 5 мА") : QStringLiteral("4 - 20 мА"); };
    auto state = [](bool depressurised) {
        return depressurised ? QStringLiteral("Была разгерметизация датчика")
                             : QStringLiteral("Датчик в рабочем состоянии");
    };
    return {
        QStringLiteral("Время получения статистики ") + devices::LongTimeText(time),
        QString(),
        QStringLiteral("Тип подключённых датчиков "),
        ch1 + sensorName(r1.SensorType),
        ch2 + sensorName(r2.SensorType),
        QStringLiteral("Предельные значения датчиков датчиков "),
        ch1 + devices::FormatGeneral(limit1),
        ch2 + devices::FormatGeneral(limit2),
        QStringLiteral("Максимальные значения "),
        ch1 + FormatChannelValue(mode1, r1.SensorType, r1.Maximum, limit1),
        ch2 + FormatChannelValue(mode2, r2.SensorType, r2.Maximum, limit2),
        QStringLiteral("Минимальные значения "),
        ch1 + FormatChannelValue(mode1, r1.SensorType, r1.Minimum, limit1),
        ch2 + FormatChannelValue(mode2, r2.SensorType, r2.Minimum, limit2),
        QStringLiteral("Состояние аварии датчиков "),
        ch1 + state(stats.Depressurised[0]),
        ch2 + state(stats.Depressurised[1]),
    };
}

QByteArray Request(const QByteArray& deviceNumber, const QByteArray& command)
{
    return devices::Request(devices::TDeviceKind::Selta, deviceNumber, command);
}

// These are the same letters the write requests start with: "B" for the alarm mode, "D" for the
// type and limit, "W" for maximum and minimum.
bool IsWriteAcknowledgement(char letter) { return letter == 'B' || letter == 'D' || letter == 'W'; }

// The limit's edit text must parse as a number, but the request carries LimitText. A negative
// sensor index is sent as type 0.
devices::TChecked CheckTypeAndLimit(const QByteArray& deviceNumber, const TChannelInput& in)
{
    if (!devices::ParseNumber(in.LimitEditText))
        return devices::TChecked::Refuse(
            ChannelMessage("НЕПРАВИЛЬНО УКАЗАНО ПРЕДЕЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1", in.Number));
    const QByteArray type = QByteArray::number(qMax(in.SensorIndex, 0));
    return devices::TChecked::Accept(
        Request(deviceNumber, "D" + QByteArray::number(in.Number) + type + in.LimitText.toLatin1()));
}

devices::TChecked CheckMaxAndMin(const QByteArray& deviceNumber, const TChannelInput& in)
{
    using devices::TChecked;
    // The fields are checked in the order the form shows them; the first fault is the one told.
    struct TField {
        const QString& Text;
        const char* Message;
    };
    const TField fields[] = {
        {in.LimitEditText, "НЕПРАВИЛЬНО УКАЗАНО ПРЕДЕЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1"},
        {in.MaximumEditText, "НЕПРАВИЛЬНО УКАЗАНО МАКСИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1"},
        {in.MinimumEditText, "НЕПРАВИЛЬНО УКАЗАНО МИНИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1"},
    };
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto value = devices::ParseNumber(fields[i].Text);
        if (!value)
            return TChecked::Refuse(ChannelMessage(fields[i].Message, in.Number));
        values[i] = *value;
    }
    const auto [limit, maximum, minimum] = values;
    // A current value does not depend on the limit, so a zero limit is allowed in current mode
    // only.
    if (in.Mode != dmCurrent && limit == 0)
        return TChecked::Refuse(
            ChannelMessage("ПРЕДЕЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1 НЕ МОЖЕТ БЫТЬ РАВНО НУЛЮ", in.Number));
    const int sensor = qMax(in.SensorIndex, 0);
    // The largest value whose count still fits three digits, for the message.
    QString largest = FormatChannelValue(in.Mode, sensor == 0 ? '0' : '1', 999, limit).simplified();
    largest.replace(QStringLiteral(", "), QStringLiteral(" ")); // a cut may end on the comma
    const QByteArray xxx = ChannelValueToCode(in.Mode, sensor, maximum, limit);
    if (xxx.isEmpty())
        return TChecked::Refuse(
            ChannelMessage("МАКСИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1 СЛИШКОМ ВЕЛИКО: НЕ БОЛЕЕ %2", in.Number)
                .arg(largest));
    const QByteArray nnn = ChannelValueToCode(in.Mode, sensor, minimum, limit);
    if (nnn.isEmpty())
        return TChecked::Refuse(
            ChannelMessage("МИНИМАЛЬНОЕ ЗНАЧЕНИЕ ДАТЧИКА КАНАЛА № %1 СЛИШКОМ ВЕЛИКО: НЕ БОЛЕЕ %2", in.Number)
                .arg(largest));
    return TChecked::Accept(MaxAndMinRequest(deviceNumber, in.Number, xxx, nnn));
}

QByteArray MaxAndMinRequest(const QByteArray& deviceNumber, int channel, const QByteArray& maximum,
                            const QByteArray& minimum)
{
    return Request(deviceNumber, "W" + QByteArray::number(channel) + maximum + minimum);
}

// A negative list index is sent as mode 0.
QByteArray AlarmRequest(const QByteArray& deviceNumber, int modeIndex)
{
    return Request(deviceNumber, "B" + QByteArray::number(qMax(modeIndex, 0)));
}

// The list index is the digit that CheckTypeAndLimit sends as the sensor type.
const QStringList& SensorTypeNames()
{
    static const QStringList names = {QStringLiteral("0-5 мА"), QStringLiteral("4-20 мА")};
    return names;
}

// The list index is the digit that AlarmRequest sends after "B".
const QStringList& AlarmModeNames()
{
    static const QStringList names = {QStringLiteral("Нормально выключен"), QStringLiteral("Нормально включен")};
    return names;
}

} // namespace selta
