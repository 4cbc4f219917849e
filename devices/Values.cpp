/*
 * Links each device kind and item to two things: a list of column descriptions (TValueInfo) and a
 * decoder that turns a frame into values in that same order. Codecs holds these pairs. ValueInfos
 * builds every list once and returns the one that matches, and DecodeValues runs the matching
 * decoder. Helpers parse numbers and round them to the decimals stated in the infos, so a decoder
 * and its infos must change together: TValueCsv::Row pairs them by position.
 */
#include "devices/Values.h"

#include "devices/Cp1251.h"
#include "devices/Olvin3M.h"
#include "devices/Olvin4.h"
#include "devices/Selta.h"
#include "devices/Torvis.h"

#include <QTime>

#include <cmath>

namespace devices {
namespace {

// Unit is the plain symbol; Caption is the text that follows the value's caption in the CSV
// header.
struct TUnit {
    const char* Unit = "";
    const char* Caption = "";
};

constexpr TUnit None{};
constexpr TUnit Ampere{"A", "А"};
constexpr TUnit Milliampere{"mA", "мА"};
constexpr TUnit Volt{"V", "В"};
constexpr TUnit Megapascal{"MPa", "МПа"};
constexpr TUnit KgfPerCm2{"kgf/cm2", "кг/см"};
constexpr TUnit Metre{"m", "м"};
constexpr TUnit Second{"s", "сек"};
constexpr TUnit Minute{"min", "мин"};
constexpr TUnit AmperePerSecond{"A/s", "А/сек"};

// Fills TValueInfo positionally: key, caption, unit, unit caption, kind, decimals.
TValueInfo Info(const QString& key, const QString& caption, TValueKind kind, TUnit unit = None, int decimals = 0)
{
    return {key, caption, QString::fromUtf8(unit.Unit), QString::fromUtf8(unit.Caption), kind, decimals};
}

TValueInfo Number(const QString& key, const QString& caption, TUnit unit, int decimals)
{
    return Info(key, caption, TValueKind::Number, unit, decimals);
}

// For example, Channel(2, "limit") gives "ch2_limit".
QString Channel(int n, const char* key) { return QStringLiteral("ch%1_%2").arg(n).arg(QLatin1String(key)); }

// Kept to the digits the device resolves, so that the conversions leave no
// tail of digits nobody measured.
TValue Rounded(double value, int decimals)
{
    // For example, 1.23456 at 2 decimals becomes 123.456, is rounded to 123 and divided back to
    // 1.23.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A number as the device writes it, with a point or a comma; nothing for any other text.
TValue NumberOf(const QString& text, int decimals)
{
    // For example, " 12,5 " becomes "12.5" and then 12.5. Text that does not parse, or that gives
    // an infinite or NaN value, yields the empty TValue.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {};
    return Rounded(value, decimals);
}

// An absent text yields the empty TValue; an empty text that is present stays an empty string.
TValue TextOf(const std::optional<QString>& text) { return text ? TValue(*text) : TValue(); }

// ---- Ольвин 3М ----

const char* const PhaseKeys[] = {"a", "b", "c"};
// Phase letters for captions, paired by index with PhaseKeys.
const char* const PhaseCaptions[] = {"А", "В", "С"};

std::vector<TValueInfo> Olvin3mStatusInfos()
{
    // Fourteen columns: state, three currents, three voltages, pressure, level, meter, flow rate,
    // then the three state columns. Olvin3mStatus must push values in this order.
    std::vector<TValueInfo> v{Info("state", "Состояние", TValueKind::State)};
    for (int p = 0; p < 3; ++p)
        v.push_back(Number(QStringLiteral("current_%1").arg(PhaseKeys[p]),
                           QStringLiteral("Ток ") + QString::fromUtf8(PhaseCaptions[p]), Ampere, 1));
    for (int p = 0; p < 3; ++p)
        v.push_back(Number(QStringLiteral("voltage_%1").arg(PhaseKeys[p]),
                           QStringLiteral("Напряжение ") + QString::fromUtf8(PhaseCaptions[p]), Volt, 0));
    // The settings give the pressure limits in кг/см and the level limits in м.
    v.push_back(Number("pressure", "Давление", KgfPerCm2, 2));
    v.push_back(Number("level", "Уровень", Metre, 1));
    v.push_back(Number("water_meter", "Счётчик подачи воды", None, 0));
    v.push_back(Number("flow_rate", "Скорость подачи воды", None, 1));
    v.push_back(Info("loop", "Охранный шлейф", TValueKind::State));
    v.push_back(Info("mode", "Режим работы", TValueKind::State));
    v.push_back(Info("bubbling", "Барботаж", TValueKind::State));
    return v;
}

// The decimals of each status value, in the decoder's order.
constexpr int Olvin3mStatusDecimals[olvin3m::StatusValueCount] = {1, 1, 1, 0, 0, 0, 2, 1, 0, 1};

// Returns nullopt when DecodeStatus rejects the frame. Otherwise the values follow the order of
// Olvin3mStatusInfos, and the decimals table pairs with s->Values by index.
std::optional<std::vector<TValue>> Olvin3mStatus(const QByteArray& frame)
{
    const auto s = olvin3m::DecodeStatus(frame);
    if (!s)
        return std::nullopt;
    std::vector<TValue> v{TextOf(s->State)};
    for (int i = 0; i < olvin3m::StatusValueCount; ++i)
        v.push_back(NumberOf(s->Values[std::size_t(i)], Olvin3mStatusDecimals[i]));
    v.push_back(s->Loop.isEmpty() ? TValue() : TValue(s->Loop));
    v.push_back(s->Mode.isEmpty() ? TValue() : TValue(s->Mode));
    // A code outside the table has no text: nothing rather than a guess.
    v.push_back(s->Bubbling && !s->Bubbling->isEmpty() ? TValue(s->Bubbling->trimmed()) : TValue());
    return v;
}

// The key and unit of one settings row; its caption and mask come from olvin3m::Settings() at the
// same index.
struct TSettingKey {
    const char* Key;
    TUnit Unit;
};

// Rows 1 to 23 of the settings page.
constexpr TSettingKey Olvin3mSettingKeys[olvin3m::SettingCount] = {
    {"transformer_range", Ampere},
    {"current_max", Ampere},
    {"current_alarm", Ampere},
    {"current_min", Ampere},
    {"overload_sensitivity", AmperePerSecond},
    {"voltage_max", Volt},
    {"voltage_min", Volt},
    {"pressure_sensor_range", Megapascal},
    {"pressure_low", KgfPerCm2},
    {"pressure_high", KgfPerCm2},
    {"level_sensor_range", Megapascal},
    {"level_low", Metre},
    {"level_high", Metre},
    {"water_hammer_time", Second},
    {"inrush_time", Second},
    {"restarts", None},
    {"restart_time", Minute},
    {"first_start_delay", Minute},
    {"water_meter_type", None},
    {"compressor_off_time", Second},
    {"compressor_max_run", Minute},
    {"line_speed", None},
    {"water_meter_total", None},
};

// The digits after the comma of a row's mask ("9,99;0;*" has two).
int MaskDecimals(const char* mask)
{
    // The mask is read only up to its first ';'. For "9,99;0;*" that leaves "9,99", where the
    // comma is at index 1 and the length is 4, giving 4 - 1 - 1 = 2.
    const QString pattern = QString::fromLatin1(mask).section(QLatin1Char(';'), 0, 0);
    const qsizetype comma = pattern.indexOf(QLatin1Char(','));
    return comma < 0 ? 0 : int(pattern.size() - comma - 1);
}

std::vector<TValueInfo> Olvin3mSettingsInfos()
{
    std::vector<TValueInfo> v;
    // Olvin3mSettingKeys[n] must describe the same row as Settings()[n], since captions come from
    // one table and keys and units from the other.
    for (int n = 0; n < olvin3m::SettingCount; ++n) {
        const olvin3m::TSetting& s = olvin3m::Settings()[std::size_t(n)];
        const TSettingKey& k = Olvin3mSettingKeys[n];
        v.push_back(Number(k.Key, QString::fromUtf8(s.Caption), k.Unit, MaskDecimals(s.Mask)));
    }
    return v;
}

std::optional<std::vector<TValue>> Olvin3mSettings(const QByteArray& frame)
{
    // This path never returns nullopt; each field is checked against its width on its own.
    const auto digits = olvin3m::DecodeSettings(frame);
    std::vector<TValue> v;
    for (int n = 0; n < olvin3m::SettingCount; ++n) {
        const QString& d = digits[std::size_t(n)];
        // For a width-4 field "0123" with a two-decimal mask, toInt gives 123, and dividing by 100
        // gives 1.23.
        const int decimals = MaskDecimals(olvin3m::Settings()[std::size_t(n)].Mask);
        // The mask's comma stands before the last digits; a field cut short reads as nothing.
        if (d.size() != olvin3m::Settings()[std::size_t(n)].Width)
            v.emplace_back();
        else
            v.push_back(Rounded(d.toInt() / std::pow(10.0, decimals), decimals));
    }
    return v;
}

std::vector<TValueInfo> Olvin3mStatisticsInfos()
{
    // Twenty-three columns: five phased rows, each taken phase by phase (for example
    // "current_max_a" to "_c"), then eight single values.
    std::vector<TValueInfo> v;
    const struct {
        const char* Key;
        const char* Caption;
        TUnit Unit;
        int Decimals;
    } phased[] = {
        {"current_max", "Максимальное значение тока", Ampere, 1},
        {"current_min", "Минимальное значение тока", Ampere, 1},
        {"current_integral", "Интегральная сумма тока", Ampere, 1},
        {"voltage_max", "Максимальное значение напряжения", Volt, 0},
        {"voltage_min", "Минимальное значение напряжения", Volt, 0},
    };
    for (const auto& row : phased)
        for (int p = 0; p < 3; ++p)
            v.push_back(Number(QStringLiteral("%1_%2").arg(QLatin1String(row.Key), QLatin1String(PhaseKeys[p])),
                               QString::fromUtf8(row.Caption) + QLatin1Char(' ') + QString::fromUtf8(PhaseCaptions[p]),
                               row.Unit, row.Decimals));
    v.push_back(Number("pressure_max", "Максимальное значение давления", KgfPerCm2, 2));
    v.push_back(Number("pressure_min", "Минимальное значение давления", KgfPerCm2, 2));
    v.push_back(Number("level_max", "Максимальное значение уровня", Metre, 1));
    v.push_back(Number("level_min", "Минимальное значение уровня", Metre, 1));
    v.push_back(Info("loop", "Охранный шлейф", TValueKind::State));
    v.push_back(Number("restarts_left", "Количество оставшихся перезапусков", None, 0));
    v.push_back(Number("next_restart", "Время до следующего перезапуска", Minute, 0));
    v.push_back(Number("water_meter_total", "Значение накопительного счётчика воды", None, 0));
    return v;
}

// The statistics are read from the lines the panel shows, so that their
// positions in the frame are written once.
std::optional<std::vector<TValue>> Olvin3mStatistics(const QByteArray& frame)
{
    const QStringList lines = olvin3m::StatisticsLines(frame, QTime(0, 0));
    std::vector<TValue> v;
    for (const int line : {3, 5, 7, 9, 11}) {
        const QStringList parts = lines[line].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int decimals = line <= 7 ? 1 : 0;
        for (int p = 0; p < 3; ++p)
            v.push_back(p < parts.size() ? NumberOf(parts[p], decimals) : TValue());
    }
    // Gives the text after the first " - " on the line.
    auto after = [&](int line) { return lines[line].section(QStringLiteral(" - "), 1); };
    v.push_back(NumberOf(after(12), 2));
    v.push_back(NumberOf(after(13), 2));
    v.push_back(NumberOf(after(14), 1));
    v.push_back(NumberOf(after(15), 1));
    v.push_back(after(16).isEmpty() ? TValue() : TValue(after(16)));
    v.push_back(NumberOf(after(17), 0));
    v.push_back(NumberOf(after(18), 0));
    v.push_back(NumberOf(lines[20], 0));
    return v;
}

std::vector<TValueInfo> Olvin3mVersionInfos()
{
    return {Info("number", "Номер", TValueKind::Text), Info("password", "Пароль", TValueKind::Text),
            Info("version", "Версия", TValueKind::Text)};
}

std::optional<std::vector<TValue>> Olvin3mVersion(const QByteArray& frame)
{
    std::vector<TValue> v;
    // If a line has no space, indexOf returns -1, so mid(0) keeps the whole line. One value is
    // pushed for each line the decoder returns.
    for (const QByteArray& line : olvin3m::IdentificationLines(frame)) {
        // Each line is its caption, a space and the value.
        const QString text = FromCp1251(line);
        v.push_back(text.mid(text.indexOf(QLatin1Char(' ')) + 1));
    }
    return v;
}

// ---- Сельта ----

QString SensorName(char type) { return selta::SensorTypeNames()[type == '0' ? 0 : 1]; }

// Both layouts start with the sensor type and limit. Status then adds the count with its current,
// pressure and level conversions and the depressurisation flag. Otherwise the maximum and minimum
// counts follow, each with its current.
std::vector<TValueInfo> SeltaChannelInfos(int n, bool status)
{
    const QString suffix = QStringLiteral(" %1").arg(n);
    std::vector<TValueInfo> v{Info(Channel(n, "sensor"), "Тип датчика" + suffix, TValueKind::State),
                              Number(Channel(n, "limit"), "Предел" + suffix, Megapascal, 2)};
    if (status) {
        v.push_back(Number(Channel(n, "count"), "Код" + suffix, None, 0));
        v.push_back(Number(Channel(n, "current"), "Ток" + suffix, Milliampere, 5));
        v.push_back(Number(Channel(n, "pressure"), "Давление в мегапаскалях" + suffix, Megapascal, 4));
        v.push_back(Number(Channel(n, "level"), "Уровень" + suffix, Metre, 2));
        v.push_back(Info(Channel(n, "depressurised"), "Разгерметизация" + suffix, TValueKind::Flag));
        return v;
    }
    v.push_back(Number(Channel(n, "maximum"), "Максимум, код" + suffix, None, 0));
    v.push_back(Number(Channel(n, "maximum_current"), "Максимум, ток" + suffix, Milliampere, 5));
    v.push_back(Number(Channel(n, "minimum"), "Минимум, код" + suffix, None, 0));
    v.push_back(Number(Channel(n, "minimum_current"), "Минимум, ток" + suffix, Milliampere, 5));
    return v;
}

// The limit is in hundredths, and mode chooses which quantity ChannelNumber returns for the count.
void AppendCount(std::vector<TValue>& v, char sensor, int count, int limit, int mode, int decimals)
{
    v.push_back(Rounded(selta::ChannelNumber(mode, sensor, count, limit / 100.0), decimals));
}

// Statistics adds a past depressurisation flag after each channel; settings adds the alarm mode
// once, after both channels.
std::vector<TValueInfo> SeltaInfos(TItem item)
{
    std::vector<TValueInfo> v;
    for (int n = 1; n <= 2; ++n) {
        const auto channel = SeltaChannelInfos(n, item == TItem::Status);
        v.insert(v.end(), channel.begin(), channel.end());
        if (item == TItem::Statistics)
            v.push_back(Info(Channel(n, "was_depressurised"), QStringLiteral("Разгерметизация %1").arg(n),
                             TValueKind::Flag));
    }
    if (item == TItem::Settings)
        v.push_back(Info("alarm_mode", "Сигнал аварии", TValueKind::State));
    return v;
}

// Pushes values in the order of the non-status channel infos: type, limit, maximum, its current,
// minimum, its current.
void AppendRecord(std::vector<TValue>& v, const selta::ChannelRecord& r)
{
    v.push_back(SensorName(r.SensorType));
    // For example, a stored limit of 160 gives 1.6 MPa.
    v.push_back(Rounded(r.Limit / 100.0, 2));
    v.push_back(double(r.Maximum));
    AppendCount(v, r.SensorType, r.Maximum, r.Limit, selta::dmCurrent, 5);
    v.push_back(double(r.Minimum));
    AppendCount(v, r.SensorType, r.Minimum, r.Limit, selta::dmCurrent, 5);
}

// Each branch returns nullopt when its decoder rejects the frame, and it pushes values in the
// order of SeltaInfos for the same item.
std::optional<std::vector<TValue>> Selta(TItem item, const QByteArray& frame)
{
    std::vector<TValue> v;
    if (item == TItem::Status) {
        const auto s = selta::DecodeStatusFrame(frame);
        if (!s)
            return std::nullopt;
        for (const selta::ChannelStatus& c : s->Channel) {
            v.push_back(SensorName(c.SensorType));
            v.push_back(Rounded(c.Limit / 100.0, 2));
            v.push_back(double(c.Count));
            // The same count is converted three times: into current, pressure in MPa and level.
            AppendCount(v, c.SensorType, c.Count, c.Limit, selta::dmCurrent, 5);
            AppendCount(v, c.SensorType, c.Count, c.Limit, selta::dmPressureMPa, 4);
            AppendCount(v, c.SensorType, c.Count, c.Limit, selta::dmLevel, 2);
            v.push_back(c.Depressurised);
        }
        return v;
    }
    if (item == TItem::Settings) {
        const auto s = selta::DecodeSettingsFrame(frame);
        if (!s)
            return std::nullopt;
        for (const selta::ChannelRecord& r : s->Channel)
            AppendRecord(v, r);
        // '0' picks the first alarm mode name; any other character picks the second.
        v.push_back(selta::AlarmModeNames()[s->Alarm == '0' ? 0 : 1]);
        return v;
    }
    // Any item other than Status and Settings reaches this decoder. Codecs sends only Statistics
    // here.
    const auto s = selta::DecodeStatisticsFrame(frame);
    if (!s)
        return std::nullopt;
    for (int n = 0; n < 2; ++n) {
        AppendRecord(v, s->Channel[std::size_t(n)]);
        v.push_back(s->Depressurised[std::size_t(n)]);
    }
    return v;
}

// ---- Ольвин 4э ----

std::vector<TValueInfo> Olvin4StatusInfos()
{
    // Two columns per channel: the reading and its state.
    std::vector<TValueInfo> v;
    for (int n = 1; n <= olvin4::ChannelCount; ++n) {
        v.push_back(Number(Channel(n, "value"), QStringLiteral("Канал %1").arg(n), Ampere, 1));
        v.push_back(Info(Channel(n, "state"), QStringLiteral("Состояние канала %1").arg(n), TValueKind::State));
    }
    return v;
}

std::optional<std::vector<TValue>> Olvin4Status(const QByteArray& frame)
{
    std::vector<TValue> v;
    // DecodeStatus yields no optional, so this decoder always returns a row.
    for (const olvin4::TChannelReading& c : olvin4::DecodeStatus(frame).Channels) {
        // A state code is no reading, though the panel shows it like one.
        v.push_back(c.State.isEmpty() ? NumberOf(c.Value, 1) : TValue());
        v.push_back(c.State.isEmpty() ? TValue() : TValue(c.State));
    }
    return v;
}

// ---- ТОРВИС ----

std::vector<TValueInfo> TorvisStatusInfos()
{
    // Three columns per analog channel (value, state, alarm) and three per discrete input (type,
    // on, indicator). TorvisStatus pushes them in the same order.
    std::vector<TValueInfo> v;
    for (int n = 1; n <= torvis::AnalogCount; ++n) {
        const QString key = QStringLiteral("a%1_").arg(n);
        const QString caption = QStringLiteral("%1 канал").arg(n);
        // The unit is the channel's setting, which the status does not carry.
        v.push_back(Number(key + "value", caption, None, 3));
        v.push_back(Info(key + "state", caption + QStringLiteral(", состояние"), TValueKind::State));
        v.push_back(Info(key + "alarm", caption + QStringLiteral(", авария"), TValueKind::Flag));
    }
    for (int n = 1; n <= torvis::DiscreteCount; ++n) {
        const QString key = QStringLiteral("d%1_").arg(n);
        const QString caption = QStringLiteral("Дискретный %1").arg(n);
        v.push_back(Info(key + "type", caption + QStringLiteral(", тип"), TValueKind::State));
        v.push_back(Info(key + "on", caption, TValueKind::Flag));
        v.push_back(Info(key + "indicator", caption + QStringLiteral(", индикатор"), TValueKind::Text));
    }
    return v;
}

// Pushes the flag as a bool, or the empty TValue when there is none.
void Flag(std::vector<TValue>& values, std::optional<bool> flag)
{
    if (flag)
        values.emplace_back(std::in_place_type<bool>, *flag);
    else
        values.emplace_back();
}

std::optional<std::vector<TValue>> TorvisStatus(const QByteArray& frame)
{
    const torvis::TStatus s = torvis::DecodeStatus(frame);
    std::vector<TValue> v;
    // An absent channel still fills all three of its columns with nothing, so later columns keep
    // their positions.
    for (const auto& a : s.Analog) {
        v.push_back(a ? NumberOf(a->Value, 3) : TValue());
        v.push_back(a ? TValue(a->StateText) : TValue());
        // Made in place: a flag moved through a temporary makes GCC 12 at -O2
        // warn of the text the other alternative never holds.
        Flag(v, a ? std::optional<bool>(a->Alarm) : std::nullopt);
    }
    for (const auto& d : s.Discrete) {
        v.push_back(d ? TValue(d->Caption) : TValue());
        Flag(v, d ? std::optional<bool>(d->Ticked) : std::nullopt);
        v.push_back(d ? TValue(d->Indicator) : TValue());
    }
    return v;
}

// The level keys, paired by index with LevelCaptions and with the Levels of the decoded settings.
const char* const LevelKeys[torvis::LevelCount] = {"upper", "lower", "alarm_high", "alarm_low"};
const char* const LevelCaptions[torvis::LevelCount] = {"Верхнее значение датчика", "Нижние значение датчика",
                                                       "Верхнее аварийное значение", "Нижние аварийное значение"};

std::vector<TValueInfo> TorvisSettingsInfos()
{
    std::vector<TValueInfo> v{Number("channel", "Канал", None, 0), Info("sensor_type", "Тип датчика", TValueKind::State),
                              Info("unit", "Единицы измерения", TValueKind::State)};
    for (int i = 0; i < torvis::LevelCount; ++i)
        v.push_back(Number(LevelKeys[i], LevelCaptions[i], None, 3));
    return v;
}

// An index outside the list yields nothing rather than a wrong name.
TValue ListItem(const QStringList& list, int index)
{
    return index >= 0 && index < list.size() ? TValue(list[index].trimmed()) : TValue();
}

std::optional<std::vector<TValue>> TorvisSettings(const QByteArray& frame)
{
    // A discrete-types answer is decoded under the DiscreteTypes item, so it gives no settings row
    // here.
    if (torvis::IsDiscreteTypesAnswer(frame))
        return std::nullopt;
    const auto a = torvis::DecodeAnalogSettings(frame);
    if (!a)
        return std::nullopt;
    // Channel number, sensor type name and unit symbol, followed by the four levels, in the order
    // of TorvisSettingsInfos.
    std::vector<TValue> v{double(a->Channel), ListItem(torvis::SensorTypeNames(), a->SensorType),
                          ListItem(torvis::UnitSymbols(), a->Unit)};
    for (const QString& level : a->Levels)
        v.push_back(NumberOf(level, 3));
    return v;
}

std::vector<TValueInfo> TorvisDiscreteTypesInfos()
{
    std::vector<TValueInfo> v;
    for (int n = 1; n <= torvis::DiscreteCount; ++n)
        v.push_back(Info(QStringLiteral("d%1_type").arg(n), QStringLiteral("Дискретный %1, тип").arg(n),
                         TValueKind::State));
    return v;
}

std::optional<std::vector<TValue>> TorvisDiscreteTypes(const QByteArray& frame)
{
    // One column per discrete type decoded. A type outside the name list gives an empty field.
    const auto types = torvis::DecodeDiscreteTypes(frame);
    if (!types)
        return std::nullopt;
    std::vector<TValue> v;
    for (const int type : *types)
        v.push_back(ListItem(torvis::DiscreteTypeNames(), type));
    return v;
}

std::vector<TValueInfo> TorvisCalibrationInfos()
{
    return {Number("upper", "Верхнее значение юстировки", None, 0),
            Number("lower", "Нижние значение юстировки", None, 0)};
}

std::optional<std::vector<TValue>> TorvisCalibration(const QByteArray& frame)
{
    const auto c = torvis::DecodeCalibration(frame);
    if (!c)
        return std::nullopt;
    // Returns nullopt when DecodeCalibration rejects the frame; otherwise the upper value comes
    // before the lower.
    return std::vector<TValue>{NumberOf(c->Upper, 0), NumberOf(c->Lower, 0)};
}

std::vector<TValueInfo> TorvisVersionInfos() { return {Info("version", "Версия", TValueKind::Text)}; }

std::optional<std::vector<TValue>> TorvisVersion(const QByteArray& frame)
{
    // DecodeVersion yields a value directly, so this decoder always returns one column.
    return std::vector<TValue>{torvis::DecodeVersion(frame)};
}

// What each model reads: its descriptions and its decoder, side by side.
struct TCodec {
    // Kind and Item together identify an entry; CodecOf takes the first entry that matches both.
    TDeviceKind Kind;
    TItem Item;
    // Infos and Decode must describe the same columns in the same order.
    std::vector<TValueInfo> (*Infos)();
    std::optional<std::vector<TValue>> (*Decode)(const QByteArray& frame);
};

// The Selta entries use lambdas without captures, which convert to the plain function pointers
// TCodec holds.
const TCodec Codecs[] = {
    {TDeviceKind::Olvin3M, TItem::Status, Olvin3mStatusInfos, Olvin3mStatus},
    {TDeviceKind::Olvin3M, TItem::Settings, Olvin3mSettingsInfos, Olvin3mSettings},
    {TDeviceKind::Olvin3M, TItem::Statistics, Olvin3mStatisticsInfos, Olvin3mStatistics},
    {TDeviceKind::Olvin3M, TItem::Version, Olvin3mVersionInfos, Olvin3mVersion},
    {TDeviceKind::Selta, TItem::Status, [] { return SeltaInfos(TItem::Status); },
     [](const QByteArray& f) { return Selta(TItem::Status, f); }},
    {TDeviceKind::Selta, TItem::Settings, [] { return SeltaInfos(TItem::Settings); },
     [](const QByteArray& f) { return Selta(TItem::Settings, f); }},
    {TDeviceKind::Selta, TItem::Statistics, [] { return SeltaInfos(TItem::Statistics); },
     [](const QByteArray& f) { return Selta(TItem::Statistics, f); }},
    {TDeviceKind::Olvin4, TItem::Status, Olvin4StatusInfos, Olvin4Status},
    {TDeviceKind::Torvis, TItem::Status, TorvisStatusInfos, TorvisStatus},
    {TDeviceKind::Torvis, TItem::Settings, TorvisSettingsInfos, TorvisSettings},
    {TDeviceKind::Torvis, TItem::DiscreteTypes, TorvisDiscreteTypesInfos, TorvisDiscreteTypes},
    {TDeviceKind::Torvis, TItem::Version, TorvisVersionInfos, TorvisVersion},
    {TDeviceKind::Torvis, TItem::Calibration, TorvisCalibrationInfos, TorvisCalibration},
};

// A linear search; a pair that is not in the table gives nullptr.
const TCodec* CodecOf(TDeviceKind kind, TItem item)
{
    for (const TCodec& codec : Codecs)
        if (codec.Kind == kind && codec.Item == item)
            return &codec;
    return nullptr;
}

} // namespace

const std::vector<TValueInfo>& ValueInfos(TDeviceKind kind, TItem item)
{
    // Made once, so that a caller may keep a reference for the program's life.
    static const std::vector<std::vector<TValueInfo>> made = [] {
        // Lists are built in the order of Codecs, so an entry's index in Codecs is also the index
        // of its list.
        std::vector<std::vector<TValueInfo>> infos;
        for (const TCodec& codec : Codecs)
            infos.push_back(codec.Infos());
        return infos;
    }();
    // Returned for a pair without a codec, so the caller always gets a reference it can keep.
    static const std::vector<TValueInfo> none;
    const TCodec* codec = CodecOf(kind, item);
    // The codec's offset in Codecs picks its list from made.
    return codec ? made[std::size_t(codec - Codecs)] : none;
}

// Returns nullopt both for a pair with no codec and for a frame its decoder rejects.
std::optional<std::vector<TValue>> DecodeValues(TDeviceKind kind, TItem item, const QByteArray& frame)
{
    const TCodec* codec = CodecOf(kind, item);
    if (!codec)
        return std::nullopt;
    return codec->Decode(frame);
}

} // namespace devices
