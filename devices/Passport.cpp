/*
 * Describes the settings of three device kinds as models, exchanges them with a unit over frames,
 * and stores them in a JSON settings passport. Each model lists settings in a fixed order, and
 * every values vector (TValues, TPassport::Values, and TJob's FDevice and FFile) is indexed by
 * that same order. Each setting names the read, an index into the model's Reads, whose answer
 * carries it. The Decode*Read functions turn answer frames into digit strings or choice indexes.
 * ToFile and FromFile convert those strings to and from JSON. PlanWrite checks a passport's values
 * and turns them into request frames, and TJob runs reads and writes one step at a time, recording
 * what was acknowledged and read back.
 */
#include "devices/Passport.h"

#include "devices/Cp1251.h"
#include "devices/Frame.h"
#include "devices/Olvin3M.h"
#include "devices/Selta.h"
#include "devices/Torvis.h"
#include "devices/Values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace passport {
namespace {

using devices::TItem;

// The passport format number: ToFile writes it and ReadHead accepts only a "format" equal to it.
constexpr int kFormat = 1;
// The value the "passport" field must hold; FromFile refuses any JSON object without it before
// looking at other fields.
const QString kMarker = QStringLiteral("zorvex-settings");

// The three digits of the fields Сельта sends for a limit and a count.
constexpr int kSeltaWidth = 3;

// Searches the value descriptions of a kind and item for key. When none matches, it returns a
// shared default-constructed description, so callers get empty captions and keys instead of
// failing.
const devices::TValueInfo& InfoOf(TDeviceKind kind, TItem item, const QString& key)
{
    for (const devices::TValueInfo& info : devices::ValueInfos(kind, item))
        if (info.Key == key)
            return info;
    static const devices::TValueInfo none;
    return none;
}

// Builds a setting from its key, captions, field width, decimal places and read index; every other
// TSetting field keeps its default. Choice and level settings start here and change Type
// afterwards.
TSetting Digits(QString key, QString caption, QString unit, int width, int decimals, int read)
{
    TSetting s;
    s.Key = std::move(key);
    s.Caption = std::move(caption);
    s.Unit = std::move(unit);
    s.Width = width;
    s.Decimals = decimals;
    s.Read = read;
    return s;
}

// A choice setting has width and decimals 0. Its choices are trimmed because ValueFromJson trims
// the file's text and then looks for an exact match in this list.
TSetting Choice(QString key, QString caption, QStringList choices, int read)
{
    TSetting s = Digits(std::move(key), std::move(caption), QString(), 0, 0, read);
    s.Type = TSettingType::Choice;
    for (QString& c : choices)
        c = c.trimmed();
    s.Choices = std::move(choices);
    return s;
}

// Read 0 is the identification, whose second flag marks it as carrying the passport's
// identification text. Read 1 returns every setting.
TModel Olvin3mModel()
{
    TModel m{TDeviceKind::Olvin3M, {}, {}};
    m.Reads = {{{"идентификация", "the identification"}, false, true}, {{"уставки", "the settings"}, false, false}};
    const auto& infos = devices::ValueInfos(TDeviceKind::Olvin3M, TItem::Settings);
    // Caption, unit and width come from the device's settings table, and key and decimals come
    // from the value descriptions at the same index. Both lists must therefore be in the same
    // order, and the descriptions must have at least SettingCount entries.
    for (int n = 0; n < olvin3m::SettingCount; ++n) {
        const olvin3m::TSetting& row = olvin3m::Settings()[std::size_t(n)];
        const devices::TValueInfo& info = infos[std::size_t(n)];
        TSetting s =
            Digits(info.Key, QString::fromUtf8(row.Caption), QString::fromUtf8(row.Unit), row.Width, info.Decimals, 1);
        // The table row numbered ReadOnlySetting (1-based) is not writable: PlanWrite does not
        // demand a value for it, and Outcomes reports it as ReadOnly.
        s.Writable = n + 1 != olvin3m::ReadOnlySetting;
        m.Settings.push_back(s);
    }
    return m;
}

TModel SeltaModel()
{
    // Selta has a single read, index 0, whose answer carries all nine settings.
    TModel m{TDeviceKind::Selta, {}, {{{"уставки", "the settings"}, false, false}}};
    const auto info = [](const QString& key) { return InfoOf(TDeviceKind::Selta, TItem::Settings, key); };
    // Per channel the order is sensor, limit, maximum, minimum, with alarm_mode last.
    // DecodeSeltaRead builds its list in exactly this order, and Fill assigns by position.
    for (int n = 1; n <= 2; ++n) {
        const QString ch = QStringLiteral("ch%1_").arg(n);
        m.Settings.push_back(Choice(ch + "sensor", info(ch + "sensor").Caption, selta::SensorTypeNames(), 0));
        for (const char* name : {"limit", "maximum", "minimum"}) {
            const devices::TValueInfo& i = info(ch + QLatin1String(name));
            m.Settings.push_back(Digits(i.Key, i.Caption, i.UnitCaption, kSeltaWidth, i.Decimals, 0));
        }
    }
    m.Settings.push_back(Choice("alarm_mode", info("alarm_mode").Caption, selta::AlarmModeNames(), 0));
    return m;
}

// Torvis reads are numbered version 0, channel n as n, discrete inputs as AnalogCount+1, and
// calibration of channel n as AnalogCount+1+n. With four channels, for instance, the discrete read
// is 5 and channel 2's calibration is 7.
constexpr int kTorvisVersionRead = 0;
constexpr int kTorvisDiscreteRead = torvis::AnalogCount + 1;
int TorvisChannelRead(int channel) { return channel; }
int TorvisCalibrationRead(int channel) { return kTorvisDiscreteRead + channel; }

TModel TorvisModel()
{
    // Reads are pushed in the order of the read numbers above, so a setting's Read is also its
    // index into Reads and FReadBack.
    TModel m{TDeviceKind::Torvis, {}, {{{"версия", "the version"}, false, true}}};
    const auto& analog = devices::ValueInfos(TDeviceKind::Torvis, TItem::Settings);
    for (int n = 1; n <= torvis::AnalogCount; ++n) {
        m.Reads.push_back({{QStringLiteral("канал %1").arg(n), QStringLiteral("channel %1").arg(n)}, false, false});
        const QString key = QStringLiteral("a%1_").arg(n);
        const QString caption = QStringLiteral("Канал %1: ").arg(n);
        // The channel's settings follow the order of the analog descriptions, skipping "channel".
        // PlanTorvis expects the level settings to come right after unit, and DecodeTorvisRead
        // fills them as sensor type, unit and then levels.
        for (const devices::TValueInfo& info : analog) {
            if (info.Key == "channel")
                continue;
            if (info.Key == "sensor_type")
                m.Settings.push_back(Choice(key + info.Key, caption + info.Caption, torvis::SensorTypeNames(), n));
            else if (info.Key == "unit")
                m.Settings.push_back(Choice(key + info.Key, caption + info.Caption, torvis::UnitSymbols(), n));
            else {
                // Every other analog description becomes a level: free text of LevelWidth
                // characters, with no decimals.
                TSetting s = Digits(key + info.Key, caption + info.Caption, QString(), torvis::LevelWidth, 0, n);
                s.Type = TSettingType::Level;
                m.Settings.push_back(s);
            }
        }
    }
    m.Reads.push_back({{"дискретные входы", "the discrete inputs"}, false, false});
    for (const devices::TValueInfo& info : devices::ValueInfos(TDeviceKind::Torvis, TItem::DiscreteTypes))
        m.Settings.push_back(Choice(info.Key, info.Caption, torvis::DiscreteTypeNames(), kTorvisDiscreteRead));
    for (int n = 1; n <= torvis::AnalogCount; ++n) {
        m.Reads.push_back(
            {{QStringLiteral("юстировка канала %1").arg(n), QStringLiteral("the calibration of channel %1").arg(n)},
             true,
             false});
        // Calibration keys are "aN_calibration_<key>". PlanTorvis finds the lower value at
        // upper+1, and DecodeTorvisRead fills upper before lower, so the calibration descriptions
        // must list upper first.
        for (const devices::TValueInfo& info : devices::ValueInfos(TDeviceKind::Torvis, TItem::Calibration)) {
            TSetting s = Digits(QStringLiteral("a%1_calibration_%2").arg(n).arg(info.Key),
                                QStringLiteral("Канал %1: %2").arg(n).arg(info.Caption), QString(),
                                torvis::CalibrationWidth, 0, TorvisCalibrationRead(n));
            // Calibration settings are left out of ToFile unless the passport holds calibration.
            // TJob schedules their reads only when asked for calibration.
            s.Calibration = true;
            m.Settings.push_back(s);
        }
    }
    return m;
}

// True for an empty string as well; callers that need a fixed length check the size themselves.
bool AllDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A field of digits: kept only when whole, as the typed values keep it.
QString Whole(const QString& digits, int width)
{
    // With width 3, "045" is kept, while "45" or "4A5" become empty, which the rest of the file
    // treats as an unknown value (null in JSON).
    return digits.size() == width && AllDigits(digits) ? digits : QString();
}

// An index outside the list, such as -1, becomes an empty (unknown) value instead of a number with
// no choice behind it.
QString Index(int index, const QStringList& list)
{
    return index >= 0 && index < list.size() ? QString::number(index) : QString();
}

// The frame must pass the letter check and carry the unit's three-digit number at characters 1 to
// 3. This is how answers from other units or to other requests are set aside.
bool OurAnswer(const QByteArray& frame, const QByteArray& number, char letter)
{
    return devices::CheckedLetter(frame) == letter && frame.mid(1, 3) == number;
}

// The settings a read carries, in their places.
void Fill(const TModel& model, int read, TValues& values, const QStringList& got)
{
    // The k-th setting of this read, in model order, receives got[k]. QStringList::value gives an
    // empty string past the end, so a short list leaves the remaining settings unknown, and
    // settings of other reads are untouched.
    int k = 0;
    for (std::size_t i = 0; i < model.Settings.size(); ++i)
        if (model.Settings[i].Read == read)
            values[i] = got.value(k++);
}

bool DecodeOlvin3mRead(const TModel& model, int read, const QByteArray& number, const QByteArray& frame,
                       TValues& values, QString& info)
{
    if (read == 0) {
        // The identification answer carries the unit's own number and is
        // taken without its checksum, as the panel takes it.
        if (devices::ResponseLetter(frame) != olvin3m::IdentificationLetter)
            return false;
        // The identification text is the third decoded value, and only when it is a string. Any
        // other shape still ends the step, with empty info.
        const auto v = devices::DecodeValues(model.Kind, TItem::Version, frame);
        info = v && v->size() == 3 && std::holds_alternative<QString>((*v)[2]) ? std::get<QString>((*v)[2]) : QString();
        return true;
    }
    // A short answer would leave settings out of the passport.
    const olvin3m::TSetting& last = olvin3m::Settings().back();
    if (!OurAnswer(frame, number, olvin3m::SettingsLetter) ||
        !devices::PayloadReaches(frame, last.Position + last.Width - 1))
        return false;
    // Each field is checked against its model width, so a damaged field is stored as unknown
    // instead of as wrong digits.
    const auto digits = olvin3m::DecodeSettings(frame);
    QStringList got;
    for (int n = 0; n < olvin3m::SettingCount; ++n)
        got << Whole(digits[std::size_t(n)], model.Settings[std::size_t(n)].Width);
    Fill(model, read, values, got);
    return true;
}

bool DecodeSeltaRead(const TModel& model, int read, const QByteArray& number, const QByteArray& frame, TValues& values)
{
    if (!OurAnswer(frame, number, selta::SettingsLetter))
        return false;
    // A frame that passes the letter and number check but will not decode is refused, so the step
    // is tried again.
    const auto s = selta::DecodeSettingsFrame(frame);
    if (!s)
        return false;
    // Pads to the field width: a limit of 7 becomes "007", matching what ValueFromJson produces
    // for the same number.
    const auto three = [](int v) { return QString::number(v).rightJustified(kSeltaWidth, QLatin1Char('0')); };
    QStringList got;
    for (const selta::ChannelRecord& r : s->Channel)
        got << (r.SensorType == '0' ? "0" : "1") << three(r.Limit) << three(r.Maximum) << three(r.Minimum);
    got << (s->Alarm == '0' ? "0" : "1");
    Fill(model, read, values, got);
    return true;
}

bool DecodeTorvisRead(const TModel& model, int read, const QByteArray& number, const QByteArray& frame, TValues& values,
                      QString& info)
{
    if (read == kTorvisVersionRead) {
        if (!OurAnswer(frame, number, torvis::VersionLetter))
            return false;
        info = torvis::DecodeVersion(frame);
        return true;
    }
    // Read numbers above the discrete read are calibration reads, as in ReadRequest.
    if (read > kTorvisDiscreteRead) {
        if (!OurAnswer(frame, number, torvis::CalibrationLetter))
            return false;
        const auto c = torvis::DecodeCalibration(frame);
        if (!c)
            return false;
        // Upper and lower go in that order, matching the order of the calibration settings in
        // TorvisModel.
        Fill(model, read, values,
             {Whole(c->Upper, torvis::CalibrationWidth), Whole(c->Lower, torvis::CalibrationWidth)});
        return true;
    }
    // Channel and discrete-input reads both answer with the settings letter, so the letter check
    // is shared before they are told apart by read number.
    if (!OurAnswer(frame, number, torvis::SettingsLetter))
        return false;
    if (read == kTorvisDiscreteRead) {
        const auto types = torvis::DecodeDiscreteTypes(frame);
        if (!types)
            return false;
        QStringList got;
        // Discrete types are stored as their decoded numbers, which are choice indexes into
        // DiscreteTypeNames.
        for (const int t : *types)
            got << QString::number(t);
        Fill(model, read, values, got);
        return true;
    }
    // An answer for another channel (a late one) is not this read's.
    const auto a = torvis::DecodeAnalogSettings(frame);
    if (!a || a->Channel != TorvisChannelRead(read))
        return false;
    // Sensor type and unit become choice indexes, followed by the level texts as sent; an index
    // outside its list is stored as unknown.
    QStringList got{Index(a->SensorType, torvis::SensorTypeNames()), Index(a->Unit, torvis::UnitSymbols())};
    for (const QString& level : a->Levels)
        got << level;
    Fill(model, read, values, got);
    return true;
}

// Fills the settings the read carries; false when frame does not answer it.
bool DecodeRead(const TModel& model, int read, const QByteArray& number, const QByteArray& frame, TValues& values,
                QString& info)
{
    // Kinds without a case never accept a frame, so their read steps can only fail.
    switch (model.Kind) {
    case TDeviceKind::Olvin3M:
        return DecodeOlvin3mRead(model, read, number, frame, values, info);
    case TDeviceKind::Selta:
        return DecodeSeltaRead(model, read, number, frame, values);
    case TDeviceKind::Torvis:
        return DecodeTorvisRead(model, read, number, frame, values, info);
    default:
        return false;
    }
}

// Builds the request for a read number, using the same numbering as the model and the decoders.
// The Olvin3M identification request does not carry the unit's number.
QByteArray ReadRequest(TDeviceKind kind, int read, const QByteArray& number)
{
    switch (kind) {
    case TDeviceKind::Olvin3M:
        return read == 0 ? olvin3m::IdentificationRequest()
                         : olvin3m::Request(number, QByteArray(1, olvin3m::SettingsLetter));
    case TDeviceKind::Selta:
        return selta::Request(number, QByteArray(1, selta::SettingsLetter));
    case TDeviceKind::Torvis:
        if (read == kTorvisVersionRead)
            return torvis::VersionRequest(number);
        if (read == kTorvisDiscreteRead)
            return torvis::DiscreteTypesRequest(number);
        // The calibration channel is read minus the discrete read number: read
        // kTorvisDiscreteRead+2 asks for channel 2.
        if (read > kTorvisDiscreteRead)
            return torvis::CheckCalibrationRead(number, read - kTorvisDiscreteRead).Frame;
        return torvis::CheckSettingsRead(number, read).Frame;
    default:
        return {};
    }
}

// ---- The file ----

QString Quoted(const QString& text)
{
    // Qt's own escaping, without the brackets of the array around it.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The compact array text is ["..."]; dropping the first and last byte leaves the quoted,
    // escaped string. For example, a"b becomes "a\"b".
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Digits as a JSON number with the page's decimals: "160" of a d,dd field is 1.60.
QString JsonNumber(const QString& digits, int decimals)
{
    // The last decimals digits are the fraction, and leading zeros of the whole part are dropped
    // while keeping one digit. With 2 decimals, "0160" gives "01", then "1", then "1.60"; with 0
    // decimals, "000" gives "0".
    QString whole = digits.left(digits.size() - decimals);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    return decimals > 0 ? whole + QLatin1Char('.') + digits.right(decimals) : whole;
}

// An unknown (empty) value is written as null. Digits become a JSON number, a choice becomes its
// text, and a level is written as a string.
QString JsonValue(const TSetting& s, const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("null");
    switch (s.Type) {
    case TSettingType::Digits:
        return JsonNumber(value, s.Decimals);
    case TSettingType::Choice:
        // An index outside the choices makes QStringList::value return an empty string, which is
        // written as "".
        return Quoted(s.Choices.value(value.toInt()));
    case TSettingType::Level:
        return Quoted(value);
    }
    return QStringLiteral("null");
}

// The Russian text names the caption first and the key second; the English text does the reverse.
TText SettingFault(const TSetting& s, const TText& why)
{
    return {QStringLiteral("уставка «%1» (%2): %3").arg(s.Caption, s.Key, why.Ru),
            QStringLiteral("setting %1 (%2): %3").arg(s.Key, s.Caption, why.En)};
}

// The largest value the field can hold, shown with its decimals: width 3 with 1 decimal gives
// "99,9", or "99.9" in English.
QString MaxShown(const TSetting& s, bool english) { return Shown(s, QString(s.Width, QLatin1Char('9')), english); }

// The file's value of a setting as the model's values hold it.
std::optional<QString> ValueFromJson(const TSetting& s, const QJsonValue& v, TText& fault)
{
    // Null means the value is unknown and is stored as an empty string; PlanWrite later refuses it
    // for any setting it has to write.
    if (v.isNull())
        return QString();
    switch (s.Type) {
    case TSettingType::Digits: {
        if (!v.isDouble()) {
            fault = {QStringLiteral("ожидается число"), QStringLiteral("a number is expected")};
            return std::nullopt;
        }
        // Scales the file's number to the field's digits: with width 3 and 2 decimals, 1.6 gives
        // 160 and is stored as "160". Limits of 0 and 999 are allowed 1e-6 of slack for
        // floating-point error.
        const double scaled = v.toDouble() * std::pow(10.0, s.Decimals);
        const double top = std::pow(10.0, s.Width) - 1;
        if (!std::isfinite(scaled) || scaled < -1e-6 || scaled > top + 1e-6) {
            fault = {QStringLiteral("число вне пределов от 0 до %1").arg(MaxShown(s, false)),
                     QStringLiteral("the number is outside 0 to %1").arg(MaxShown(s, true))};
            return std::nullopt;
        }
        const double rounded = std::round(scaled);
        // The scaled number must be whole within a relative tolerance. 1.605 scales to 160.5 and
        // is refused for having more than 2 decimals.
        if (std::fabs(scaled - rounded) > 1e-6 * std::max(1.0, rounded)) {
            fault = {QStringLiteral("у числа больше %1 знаков после запятой").arg(s.Decimals),
                     QStringLiteral("the number has more than %1 decimals").arg(s.Decimals)};
            return std::nullopt;
        }
        // Zero-padded to the full width, as the decoders store digits: 5 in a width-3 field
        // becomes "005".
        return QString::number(qint64(rounded)).rightJustified(s.Width, QLatin1Char('0'));
    }
    case TSettingType::Choice: {
        // The file must give the choice's text, compared after trimming. The index is stored, so
        // the value matches what the decoders produce.
        const int index = v.isString() ? int(s.Choices.indexOf(v.toString().trimmed())) : -1;
        if (index < 0) {
            QStringList quoted;
            for (const QString& c : s.Choices)
                quoted << QStringLiteral("«%1»").arg(c);
            fault = {QStringLiteral("ожидается одно из: %1").arg(quoted.join(QStringLiteral(", "))),
                     QStringLiteral("one of %1 is expected").arg(quoted.join(QStringLiteral(", ")))};
            return std::nullopt;
        }
        return QString::number(index);
    }
    case TSettingType::Level: {
        // toString gives an empty string for non-strings, so the isString check below is still
        // needed to refuse them.
        const QString text = v.toString();
        const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
        // A level must be a string of at most LevelWidth characters, all of them printable ASCII
        // from space to tilde.
        if (!v.isString() || text.size() > torvis::LevelWidth || !printable) {
            fault = {QStringLiteral("ожидается уровень из 5 символов, например \"+12.5\""),
                     QStringLiteral("a level of 5 characters such as \"+12.5\" is expected")};
            return std::nullopt;
        }
        return text;
    }
    }
    return std::nullopt;
}

// Nesting that is too deep gets its own text; for every other error, English uses Qt's message and
// Russian wraps it.
QString JsonError(const QJsonParseError& error, bool english)
{
    if (error.error == QJsonParseError::DeepNesting)
        return english ? QStringLiteral("nested too deeply") : QStringLiteral("слишком глубокая вложенность");
    return english ? error.errorString() : QStringLiteral("ошибка разбора (%1)").arg(error.errorString());
}

// ---- Writing ----

// The model's own check refused a value: the file's value named with its message.
TText Refused(const TSetting& s, const QString& value, const QString& message)
{
    // The value is shown as the model shows it: with a decimal comma in Russian and a point in
    // English.
    return SettingFault(s,
                        {QStringLiteral("%1 — %2").arg(Shown(s, value), message),
                         QStringLiteral("%1 refused by the model's check (%2)").arg(Shown(s, value, true), message)});
}

TText WritingText(const TSetting& s)
{
    return {QStringLiteral("запись «%1»").arg(s.Caption), QStringLiteral("writing %1").arg(s.Key)};
}

void PlanOlvin3m(const TModel& m, const TValues& v, const QByteArray& number, TWritePlan& plan)
{
    // CheckSettings takes exactly SettingCount values, so v must hold at least that many, which a
    // value vector sized to the model does.
    std::array<QString, olvin3m::SettingCount> values;
    std::copy(v.begin(), v.begin() + olvin3m::SettingCount, values.begin());
    const olvin3m::TSettingsWrite write = olvin3m::CheckSettings(number, values);
    if (!write.Accepted()) {
        // FailedField is a 1-based row number, so row 1 maps to setting index 0.
        const int i = write.FailedField - 1;
        plan.Refusal = Refused(m.Settings[std::size_t(i)], v[std::size_t(i)], write.Message);
        return;
    }
    for (int step = 1; step <= olvin3m::WriteStepCount; ++step) {
        // Steps 1 to 21 write rows 1 to 21, the last one the water meter's preset (row 23).
        const int i = step < olvin3m::WriteStepCount ? step - 1 : olvin3m::SettingCount - 1;
        // Each step carries its prepared request and the answer letter that confirms it. Its
        // single setting index lets TJob find the read that follows the step and the setting whose
        // outcome it decides.
        plan.Writes.push_back({write.Requests[std::size_t(step - 1)],
                               olvin3m::WriteStepAnswer(step),
                               {i},
                               WritingText(m.Settings[std::size_t(i)])});
    }
}

void PlanSelta(const TModel& m, const TValues& v, const QByteArray& number, TWritePlan& plan)
{
    // Settings are looked up by key, so their order in the model only matters to Fill, not to
    // planning.
    const auto key = [&](const QString& k) { return SettingIndex(m, k); };
    for (int n = 1; n <= 2; ++n) {
        const QString ch = QStringLiteral("ch%1_").arg(n);
        const int sensor = key(ch + "sensor");
        const int limit = key(ch + "limit");
        const int maximum = key(ch + "maximum");
        const int minimum = key(ch + "minimum");
        selta::TChannelInput in;
        in.Number = n;
        // The sensor value is the choice index text "0" or "1", as DecodeSeltaRead stores it.
        in.SensorIndex = v[std::size_t(sensor)].toInt();
        in.LimitText = v[std::size_t(limit)];
        in.LimitEditText = Shown(m.Settings[std::size_t(limit)], in.LimitText);
        const devices::TChecked typeAndLimit = selta::CheckTypeAndLimit(number, in);
        // A refused type and limit is reported against the limit setting. Writes planned for an
        // earlier channel stay in the plan here, but PlanWrite clears them.
        if (!typeAndLimit.Accepted()) {
            plan.Refusal = Refused(m.Settings[std::size_t(limit)], in.LimitText, typeAndLimit.Message);
            return;
        }
        // 'D' is the answer letter that acknowledges this write; TJob::Answer compares the unit's
        // letter with it.
        plan.Writes.push_back({typeAndLimit.Frame,
                               'D',
                               {sensor, limit},
                               {QStringLiteral("запись типа датчика и предела канала %1").arg(n),
                                QStringLiteral("writing %1sensor and %1limit").arg(ch)}});
        // The counts travel as the device sent them: no display mode between.
        plan.Writes.push_back(
            {selta::MaxAndMinRequest(number, n, v[std::size_t(maximum)].toLatin1(), v[std::size_t(minimum)].toLatin1()),
             'W',
             {maximum, minimum},
             {QStringLiteral("запись максимума и минимума канала %1").arg(n),
              QStringLiteral("writing %1maximum and %1minimum").arg(ch)}});
    }
    // Alarm mode is written once after both channels, with 'B' as its acknowledging letter.
    const int alarm = key("alarm_mode");
    plan.Writes.push_back({selta::AlarmRequest(number, v[std::size_t(alarm)].toInt()),
                           'B',
                           {alarm},
                           WritingText(m.Settings[std::size_t(alarm)])});
}

void PlanTorvis(const TModel& m, const TValues& v, const QByteArray& number, bool calibration, TWritePlan& plan)
{
    for (int n = 1; n <= torvis::AnalogCount; ++n) {
        const QString a = QStringLiteral("a%1_").arg(n);
        torvis::TAnalogInput in;
        in.Channel = n;
        in.SensorType = v[std::size_t(SettingIndex(m, a + "sensor_type"))].toInt();
        in.Unit = v[std::size_t(SettingIndex(m, a + "unit"))].toInt();
        // The write's settings are sensor type, unit and then LevelCount levels at the next
        // indexes, which relies on the level settings following unit in TorvisModel.
        std::vector<int> settings{SettingIndex(m, a + "sensor_type"), SettingIndex(m, a + "unit")};
        for (int i = 0; i < torvis::LevelCount; ++i) {
            settings.push_back(settings.back() + 1);
            in.Levels[std::size_t(i)] = v[std::size_t(settings.back())];
        }
        const devices::TChecked checked = torvis::CheckAnalogWrite(number, in);
        if (!checked.Accepted()) {
            // The level the message is about, where one alone breaks its rules.
            int named = settings[2];
            for (std::size_t i = 2; i < settings.size(); ++i)
                if (!torvis::CheckLevelFormat(v[std::size_t(settings[i])]).isEmpty() ||
                    !torvis::IsLevelNumber(torvis::LevelToWire(v[std::size_t(settings[i])]))) {
                    named = settings[i];
                    break;
                }
            plan.Refusal = Refused(m.Settings[std::size_t(named)], v[std::size_t(named)], checked.Message);
            return;
        }
        plan.Writes.push_back(
            {checked.Frame,
             torvis::SettingsWrittenLetter,
             settings,
             {QStringLiteral("запись канала %1").arg(n), QStringLiteral("writing channel %1").arg(n)}});
    }
    std::array<int, torvis::DiscreteCount> types{};
    std::vector<int> discrete;
    for (int n = 1; n <= torvis::DiscreteCount; ++n) {
        // The discrete settings are found by the keys d1_type, d2_type and so on, in channel
        // order.
        discrete.push_back(SettingIndex(m, QStringLiteral("d%1_type").arg(n)));
        types[std::size_t(n - 1)] = v[std::size_t(discrete.back())].toInt();
    }
    const devices::TChecked checked = torvis::CheckDiscreteWrite(number, types);
    if (!checked.Accepted()) {
        // A refusal names the first discrete setting and shows no value, because the message
        // covers all inputs together.
        plan.Refusal = Refused(m.Settings[std::size_t(discrete.front())], QString(), checked.Message);
        return;
    }
    plan.Writes.push_back(
        {checked.Frame,
         torvis::SettingsWrittenLetter,
         discrete,
         {QStringLiteral("запись типов дискретных входов"), QStringLiteral("writing the discrete input types")}});
    // Calibration writes are planned only when asked for, after all the ordinary writes.
    if (!calibration)
        return;
    for (int n = 1; n <= torvis::AnalogCount; ++n) {
        const int upper = SettingIndex(m, QStringLiteral("a%1_calibration_upper").arg(n));
        // Lower sits at the index right after upper, as built in TorvisModel.
        const int lower = upper + 1;
        const devices::TChecked c =
            torvis::CheckCalibrationWrite(number, n, v[std::size_t(upper)], v[std::size_t(lower)]);
        if (!c.Accepted()) {
            plan.Refusal = Refused(m.Settings[std::size_t(upper)], v[std::size_t(upper)], c.Message);
            return;
        }
        plan.Writes.push_back({c.Frame,
                               torvis::CalibrationWrittenLetter,
                               {upper, lower},
                               {QStringLiteral("запись заводской юстировки канала %1").arg(n),
                                QStringLiteral("writing the factory calibration of channel %1").arg(n)}});
    }
}

} // namespace

const TModel* ModelOf(TDeviceKind kind)
{
    // Built once, on the first call; the returned pointers point into this static array and stay
    // valid for the rest of the run. Kinds not listed return null.
    static const TModel models[] = {Olvin3mModel(), SeltaModel(), TorvisModel()};
    for (const TModel& m : models)
        if (m.Kind == kind)
            return &m;
    return nullptr;
}

TText NoSettingsText(TDeviceKind kind)
{
    const QString name = devices::KindListName(kind);
    return {QStringLiteral("у модели «%1» нет уставок: её панель их не читает").arg(name),
            QStringLiteral("model \"%1\" has no settings: its panel reads none").arg(name)};
}

// Linear search by key; -1 when the model has no such setting. The Plan functions index with the
// result directly, so they rely on their keys being present.
int SettingIndex(const TModel& model, const QString& key)
{
    for (std::size_t i = 0; i < model.Settings.size(); ++i)
        if (model.Settings[i].Key == key)
            return int(i);
    return -1;
}

// Empty shows as a dash. Digits get a separator before the last Decimals digits: "160" with 2
// decimals shows as "1,60", or as "1.60" in English.
QString Shown(const TSetting& s, const QString& value, bool english)
{
    if (value.isEmpty())
        return QStringLiteral("—");
    switch (s.Type) {
    case TSettingType::Digits:
        if (s.Decimals == 0)
            return value;
        return value.left(value.size() - s.Decimals) + (english ? QLatin1Char('.') : QLatin1Char(',')) +
               value.right(s.Decimals);
    case TSettingType::Choice:
        return s.Choices.value(value.toInt());
    case TSettingType::Level:
        return value;
    }
    return value;
}

// Writes the JSON by hand so the fields keep a fixed order with one setting per line. Values.at(i)
// expects the passport's values to be sized to the model; a kind with no model gives an empty
// result.
QByteArray ToFile(const TPassport& p)
{
    const TModel* model = ModelOf(p.Kind);
    if (!model)
        return {};
    QString out = QStringLiteral("{\n");
    // Every head field ends with a comma; this is valid because "settings" always follows them.
    const auto field = [&](const char* name, const QString& json) {
        out += QStringLiteral("  \"%1\": %2,\n").arg(QLatin1String(name), json);
    };
    field("passport", Quoted(kMarker));
    field("format", QString::number(kFormat));
    field("model", Quoted(QString::fromLatin1(devices::KindTag(p.Kind))));
    field("model_name", Quoted(devices::KindListName(p.Kind)));
    field("address", Quoted(QString::fromLatin1(p.Address)));
    field("saved", Quoted(p.Saved.toString(Qt::ISODate)));
    // Identification is written only for models with a read that carries it, so Selta passports
    // have no such field.
    if (std::any_of(model->Reads.begin(), model->Reads.end(), [](const TRead& r) { return r.Info; }))
        field("identification", Quoted(p.Info));
    out += QStringLiteral("  \"settings\": [\n");
    QStringList rows;
    for (std::size_t i = 0; i < model->Settings.size(); ++i) {
        const TSetting& s = model->Settings[i];
        // Calibration rows appear only in passports that hold calibration; ReadSettings then
        // requires either all of them or none.
        if (s.Calibration && !p.Calibration)
            continue;
        rows << QStringLiteral("    {\"key\": %1, \"value\": %2, \"caption\": %3, \"unit\": %4}")
                    .arg(Quoted(s.Key), JsonValue(s, p.Values.at(i)), Quoted(s.Caption), Quoted(s.Unit));
    }
    out += rows.join(QStringLiteral(",\n")) + QStringLiteral("\n  ]\n}\n");
    return out.toUtf8();
}

namespace {

TText TypeFault(const char* name, const char* ru, const char* en)
{
    return TText{QStringLiteral("поле \"%1\" должно быть %2").arg(QLatin1String(name), QString::fromUtf8(ru)),
                 QStringLiteral("field \"%1\" must be %2").arg(QLatin1String(name), QLatin1String(en))};
}

// The passport's own fields; the first one that is wrong is named.
std::optional<TText> ReadHead(const QJsonObject& o, TPassport& p)
{
    // The comparison is against the JSON number 1, so a string "1" or a missing field is refused.
    if (o.value("format") != QJsonValue(kFormat))
        return TText{QStringLiteral("формат паспорта \"format\" должен быть %1").arg(kFormat),
                     QStringLiteral("the passport's \"format\" must be %1").arg(kFormat)};
    // A missing or non-string model reads as an empty tag, which KindFromTag is expected to
    // reject. The isString check also covers the case where it does not.
    const auto kind = devices::KindFromTag(o.value("model").toString().toLatin1());
    if (!o.value("model").isString() || !kind)
        return TypeFault("model", "кодом модели: OV3, SLT или TRV", "a model code: OV3, SLT or TRV");
    p.Kind = *kind;
    // A kind that is known but has no model is refused here, so FromFile can dereference ModelOf
    // later.
    if (!ModelOf(p.Kind))
        return NoSettingsText(p.Kind);
    const QString address = o.value("address").toString();
    if (!o.value("address").isString() || address.size() != 3 || !AllDigits(address))
        return TypeFault("address", "номером из трёх цифр, например \"001\"",
                         "a number of three digits such as \"001\"");
    p.Address = address.toLatin1();
    // An absent or malformed "saved" gives an invalid date and time, which is refused below.
    p.Saved = QDateTime::fromString(o.value("saved").toString(), Qt::ISODate);
    if (!p.Saved.isValid())
        return TypeFault("saved", "датой и временем, например \"2026-05-14T10:22:03\"",
                         "a date and time such as \"2026-05-14T10:22:03\"");
    // Identification is optional, and an absent one reads as empty; only a present non-string
    // value is a fault.
    if (o.contains("identification") && !o.value("identification").isString())
        return TypeFault("identification", "текстом", "a text");
    p.Info = o.value("identification").toString();
    return std::nullopt;
}

// Every setting of the model, each once; calibration all there or not at all.
std::optional<TText> ReadSettings(const QJsonArray& settings, const TModel& model, TPassport& p)
{
    // Values start empty, so calibration settings that are left out stay unknown. given records
    // which settings the file has already named.
    p.Values.assign(model.Settings.size(), QString());
    std::vector<char> given(model.Settings.size(), 0);
    for (qsizetype n = 0; n < settings.size(); ++n) {
        const QJsonObject entry = settings.at(n).toObject();
        const QString where = QStringLiteral("settings[%1]").arg(n);
        if (!settings.at(n).isObject() || !entry.value("key").isString())
            return TText{QStringLiteral("%1: ожидается объект с полями \"key\" и \"value\"").arg(where),
                         QStringLiteral("%1: an object with \"key\" and \"value\" is expected").arg(where)};
        // Caption and unit are ignored when read back, since the model supplies them; they are
        // only type-checked.
        for (const char* text : {"caption", "unit"})
            if (entry.contains(QLatin1String(text)) && !entry.value(QLatin1String(text)).isString())
                return TText{QStringLiteral("%1: поле \"%2\" должно быть текстом").arg(where, QLatin1String(text)),
                             QStringLiteral("%1: field \"%2\" must be a text").arg(where, QLatin1String(text))};
        const QString key = entry.value("key").toString();
        const int i = SettingIndex(model, key);
        if (i < 0)
            return TText{
                // The key is cut to 40 characters so a long key cannot flood the message.
                QStringLiteral("у модели «%1» нет уставки \"%2\"").arg(devices::KindListName(p.Kind), key.left(40)),
                QStringLiteral("model \"%1\" has no setting \"%2\"").arg(devices::KindListName(p.Kind), key.left(40))};
        const TSetting& s = model.Settings[std::size_t(i)];
        if (given[std::size_t(i)])
            return SettingFault(s, {QStringLiteral("указана дважды"), QStringLiteral("given twice")});
        // A missing "value" field is a fault, while "value": null is accepted as unknown.
        if (!entry.contains("value"))
            return SettingFault(s, {QStringLiteral("нет поля \"value\""), QStringLiteral("no field \"value\"")});
        TText fault;
        const auto value = ValueFromJson(s, entry.value("value"), fault);
        if (!value)
            return SettingFault(s, fault);
        given[std::size_t(i)] = 1;
        p.Values[std::size_t(i)] = *value;
    }
    // If the file gives any calibration setting, the passport counts as holding calibration, and
    // every calibration setting becomes required.
    bool anyCalibration = false;
    for (std::size_t i = 0; i < given.size(); ++i)
        anyCalibration |= model.Settings[i].Calibration && given[i];
    p.Calibration = anyCalibration;
    // Every ordinary setting is required, as is every calibration setting once any of them was
    // given. Entries may appear in any order.
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!given[i] && (!model.Settings[i].Calibration || anyCalibration))
            return SettingFault(model.Settings[i],
                                {QStringLiteral("её нет в файле"), QStringLiteral("missing from the file")});
    return std::nullopt;
}

} // namespace

TFileRead FromFile(const QByteArray& bytes)
{
    TFileRead r;
    // Stores the error and returns a copy of the result, so each refusal below ends the read in
    // one statement.
    const auto fail = [&](TText error) {
        r.Error = std::move(error);
        return r;
    };
    // The size is checked before parsing, so oversized input is never handed to the JSON parser.
    if (bytes.size() > MaxFileSize)
        return fail({QStringLiteral("файл больше %1 КБ: это не паспорт уставок").arg(MaxFileSize / 1024),
                     QStringLiteral("the file is larger than %1 KB: not a settings passport").arg(MaxFileSize / 1024)});
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(
            {QStringLiteral("файл не в формате JSON: %1, символ %2").arg(JsonError(error, false)).arg(error.offset),
             QStringLiteral("the file is not JSON: %1 at character %2").arg(JsonError(error, true)).arg(error.offset)});
    if (!doc.isObject() || doc.object().value("passport").toString() != kMarker)
        return fail({QStringLiteral("это не паспорт уставок: нет поля \"passport\": \"%1\"").arg(kMarker),
                     QStringLiteral("not a settings passport: no field \"passport\": \"%1\"").arg(kMarker)});
    const QJsonObject o = doc.object();
    TPassport p;
    if (auto fault = ReadHead(o, p))
        return fail(std::move(*fault));
    if (!o.value("settings").isArray())
        return fail(TypeFault("settings", "списком уставок [ … ]", "a list of settings [ … ]"));
    // ModelOf cannot be null here, because ReadHead already refused kinds without a model.
    if (auto fault = ReadSettings(o.value("settings").toArray(), *ModelOf(p.Kind), p))
        return fail(std::move(*fault));
    r.Passport = std::move(p);
    return r;
}

TWritePlan PlanWrite(const TPassport& file, const QByteArray& number, bool calibration)
{
    TWritePlan plan;
    const TModel* model = ModelOf(file.Kind);
    if (!model) {
        plan.Refusal = NoSettingsText(file.Kind);
        return plan;
    }
    // A calibration write needs a passport that holds calibration; otherwise the calibration
    // values would all be empty.
    if (calibration && !file.Calibration) {
        plan.Refusal = {QStringLiteral("в файле нет заводской юстировки: записывать нечего"),
                        QStringLiteral("the file holds no factory calibration to write")};
        return plan;
    }
    // An empty value would go out as whatever its list or field defaults to.
    for (std::size_t i = 0; i < model->Settings.size(); ++i) {
        const TSetting& s = model->Settings[i];
        // Only writable settings that will actually be written must have values: calibration
        // settings count only when calibration is asked for.
        if (s.Writable && (!s.Calibration || calibration) && file.Values.at(i).isEmpty()) {
            plan.Refusal =
                SettingFault(s, {QStringLiteral("в файле нет значения"), QStringLiteral("the file has no value")});
            return plan;
        }
    }
    switch (file.Kind) {
    case TDeviceKind::Olvin3M:
        PlanOlvin3m(*model, file.Values, number, plan);
        break;
    case TDeviceKind::Selta:
        PlanSelta(*model, file.Values, number, plan);
        break;
    case TDeviceKind::Torvis:
        PlanTorvis(*model, file.Values, number, calibration, plan);
        break;
    default:
        break;
    }
    // A Plan function may have queued writes before refusing, so they are dropped and a refused
    // plan never carries requests.
    if (!plan.Refusal.IsEmpty())
        plan.Writes.clear();
    return plan;
}

TText OutcomeText(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Confirmed:
        return {QStringLiteral("записано и подтверждено"), QStringLiteral("written and confirmed")};
    case TOutcome::Differs:
        return {QStringLiteral("записано, прочитано другое"), QStringLiteral("written, read back different")};
    case TOutcome::NotWritten:
        return {QStringLiteral("не записано"), QStringLiteral("not written")};
    case TOutcome::Unconfirmed:
        return {QStringLiteral("записано, не проверено"), QStringLiteral("written, not read back")};
    case TOutcome::ReadOnly:
        return {QStringLiteral("только чтение"), QStringLiteral("read only")};
    case TOutcome::Skipped:
        return {QStringLiteral("не записывалось"), QStringLiteral("not asked for")};
    case TOutcome::Unknown:
        return {QStringLiteral("неизвестно: запись прервана"), QStringLiteral("unknown: cut while writing")};
    }
    return {};
}

// ---- The run ----

TJob::TJob(TOperation operation, TDeviceKind kind, QByteArray number, bool calibration)
    : FOperation(operation), FKind(kind), FNumber(std::move(number)), FCalibration(calibration)
{
    // Device and file values get one slot per setting, and FReadBack one flag per read; a kind
    // without a model gets empty vectors.
    const TModel* model = ModelOf(kind);
    const std::size_t settings = model ? model->Settings.size() : 0;
    FDevice.assign(settings, QString());
    FFile.assign(settings, QString());
    FReadBack.assign(model ? model->Reads.size() : 0, 0);
}

void TJob::AddReads()
{
    const TModel* model = ModelOf(FKind);
    if (!model)
        return;
    // Reads are queued in model order; calibration reads are included only when the job asks for
    // calibration.
    for (std::size_t r = 0; r < model->Reads.size(); ++r)
        if (!model->Reads[r].Calibration || FCalibration)
            FSteps.push_back({false, int(r)});
}

TJob TJob::Save(TDeviceKind kind, QByteArray number, bool calibration)
{
    TJob job(TOperation::Save, kind, std::move(number), calibration);
    // A Save job only reads. Passport() then builds the new passport from FDevice and FInfo.
    job.AddReads();
    return job;
}

TJob TJob::Compare(const TPassport& file, QByteArray number)
{
    TJob job(TOperation::Compare, file.Kind, std::move(number), file.Calibration);
    // FFile is filled only by Compare and Write, so in a Save job it holds empty strings.
    job.FFile = file.Values;
    job.AddReads();
    return job;
}

TJob TJob::Write(const TPassport& file, QByteArray number, const TWritePlan& plan, bool calibration)
{
    // The model sizes FDevice and FFile, and FFile is then replaced with the file's values, which
    // FromFile sized to the same model.
    TJob job(TOperation::Write, file.Kind, std::move(number), calibration);
    job.FFile = file.Values;
    job.FWrites = plan.Writes;
    job.FAcknowledged.assign(plan.Writes.size(), 0);
    const TModel* model = ModelOf(file.Kind);
    if (!model)
        return job;
    // Each read follows the last write of its group, so that what the unit
    // holds is read back before the next group is touched.
    for (std::size_t w = 0; w < plan.Writes.size(); ++w) {
        job.FSteps.push_back({true, int(w)});
        // A write's group is the read of its first setting. In a Selta plan all five writes share
        // read 0, so the steps are five writes followed by one read. In Torvis, each channel write
        // is followed by that channel's read.
        const int read = model->Settings[std::size_t(plan.Writes[w].Settings.front())].Read;
        const bool last = w + 1 == plan.Writes.size() ||
                          model->Settings[std::size_t(plan.Writes[w + 1].Settings.front())].Read != read;
        if (last)
            job.FSteps.push_back({false, read});
    }
    return job;
}

QByteArray TJob::Request() const
{
    if (Ended())
        return {};
    const TStep& step = FSteps[std::size_t(FStep)];
    // A write step resends its prepared frame, and a read step builds its request fresh from the
    // read number.
    return step.Write ? FWrites[std::size_t(step.Index)].Request : ReadRequest(FKind, step.Index, FNumber);
}

bool TJob::Answer(const QByteArray& frame)
{
    if (Ended())
        return false;
    const TStep& step = FSteps[std::size_t(FStep)];
    bool taken = false;
    if (step.Write) {
        // Any frame with a valid letter and this unit's number ends a write step. It counts as
        // acknowledged only when the letter is the expected one, so a refusing letter moves on
        // unacknowledged.
        const auto letter = devices::CheckedLetter(frame);
        // A garbled answer says nothing of the write: it goes out again.
        if (letter && frame.mid(1, 3) == FNumber) {
            FAcknowledged[std::size_t(step.Index)] = *letter == FWrites[std::size_t(step.Index)].Letter;
            taken = true;
        }
    } else if (DecodeRead(*ModelOf(FKind), step.Index, FNumber, frame, FDevice, FInfo)) {
        FReadBack[std::size_t(step.Index)] = 1;
        taken = true;
    }
    if (taken) {
        StepDone();
        return true;
    }
    // The rejected frame is kept, and after TriesPerStep unusable answers in a row the job is cut
    // with BadAnswer.
    FBadAnswer = frame;
    if (++FTries >= TriesPerStep)
        FCut = TCut::BadAnswer;
    return false;
}

void TJob::StepDone()
{
    // Tries count per step, so a new step starts again from zero.
    ++FStep;
    FTries = 0;
}

void TJob::Cut(TCut why)
{
    if (Ended())
        return;
    // Only the first reason is recorded, because a job that has already ended returns above.
    FCut = why;
    // The unit may have taken the write whose answer never came.
    if (FSteps[std::size_t(FStep)].Write && why != TCut::BadAnswer)
        FInFlight = FSteps[std::size_t(FStep)].Index;
}

TText TJob::StepText(int step) const
{
    // A step number outside the list gives empty texts.
    if (step < 0 || step >= int(FSteps.size()))
        return {};
    const TStep& s = FSteps[std::size_t(step)];
    if (s.Write)
        return FWrites[std::size_t(s.Index)].What;
    // A read step is described by its read's What text, with a reading prefix.
    const TRead& read = ModelOf(FKind)->Reads[std::size_t(s.Index)];
    return {QStringLiteral("чтение: ") + read.What.Ru, QStringLiteral("reading ") + read.What.En};
}

// Counts the writes whose answer carried the expected letter.
int TJob::WritesAcknowledged() const { return int(std::count(FAcknowledged.begin(), FAcknowledged.end(), 1)); }

std::vector<TOutcome> TJob::Outcomes() const
{
    std::vector<TOutcome> out;
    const TModel* model = ModelOf(FKind);
    // Outcomes exist only for Write jobs with a model; the list has one entry per model setting.
    if (FOperation != TOperation::Write || !model)
        return out;
    for (std::size_t i = 0; i < model->Settings.size(); ++i) {
        const TSetting& s = model->Settings[i];
        TOutcome o = TOutcome::NotWritten;
        if (!s.Writable)
            o = TOutcome::ReadOnly;
        else if (s.Calibration && !FCalibration)
            o = TOutcome::Skipped;
        else
            for (std::size_t w = 0; w < FWrites.size(); ++w) {
                const auto& list = FWrites[w].Settings;
                if (std::find(list.begin(), list.end(), int(i)) == list.end())
                    continue;
                // A cut during this write leaves it Unknown. Without an acknowledgement it is
                // NotWritten. Without its read answered it is Unconfirmed. Otherwise the value
                // read back is compared with the file's value.
                if (int(w) == FInFlight)
                    o = TOutcome::Unknown;
                else if (!FAcknowledged[w])
                    o = TOutcome::NotWritten;
                else if (!FReadBack[std::size_t(s.Read)])
                    o = TOutcome::Unconfirmed;
                else
                    o = FDevice[i] == FFile[i] ? TOutcome::Confirmed : TOutcome::Differs;
            }
        out.push_back(o);
    }
    return out;
}

bool TJob::ReadBack(int setting) const
{
    const TModel* model = ModelOf(FKind);
    // True when the setting's read answered, whether or not any value in it decoded.
    return model && setting >= 0 && setting < int(model->Settings.size()) &&
           FReadBack[std::size_t(model->Settings[std::size_t(setting)].Read)];
}

std::vector<int> TJob::Differences() const
{
    std::vector<int> out;
    // Only settings whose read answered are compared, so unread groups never show up as
    // differences.
    for (int i = 0; i < int(FDevice.size()); ++i)
        if (ReadBack(i) && FDevice[std::size_t(i)] != FFile[std::size_t(i)])
            out.push_back(i);
    return out;
}

// The passport takes the unit's values, its identification text and the job's calibration flag;
// the caller supplies the save time.
TPassport TJob::Passport(const QDateTime& saved) const { return {FKind, FNumber, saved, FInfo, FCalibration, FDevice}; }

} // namespace passport
