/*
 * Turns each TRecord, one device answer, into output lines in one of four forms: a JSON object, a
 * tab-separated text line, CSV rows, or InfluxDB line protocol. TRecordWriter picks the form from
 * its format, and its layout's value descriptions supply the keys, decimals and units. The JSON
 * keys and units object are built once in TJsonKeys and reused for every record. The helpers
 * format numbers to their decimals and escape control characters so no terminal acts on them. Time
 * keeps the last formatted second in static state shared by every call, and the CSV path keeps a
 * flag so its header goes out once, before the first row.
 */
#include "cli/Output.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace cli {

namespace {

using devices::TValue;
using devices::TValueInfo;

// C0 controls, DEL and the C1 range 0x80–0x9F count as control characters; every other character,
// including the rest of non-ASCII, passes through.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

const char Hex[] = "0123456789ABCDEF";

// Only the low eight bits are written, e.g. 0x1B gives "\x1B"; the callers pass control characters
// or bytes, all below 0x100.
void AppendHexByte(QString& out, unsigned value)
{
    out += QLatin1String("\\x");
    out += QLatin1Char(Hex[(value >> 4) & 0xF]);
    out += QLatin1Char(Hex[value & 0xF]);
}

bool NeedsJsonEscape(char16_t c) { return c == '"' || c == '\\' || IsControl(c); }

void AppendJsonString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    // Most texts need no escape: they go in whole.
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return NeedsJsonEscape(ch.unicode()); })) {
        out += text;
        out += QLatin1Char('"');
        return;
    }
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '"' || c == '\\') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (IsControl(c)) {
            out += QLatin1String("\\u00");
            out += QLatin1Char(Hex[(c >> 4) & 0xF]);
            out += QLatin1Char(Hex[c & 0xF]);
        } else {
            out += ch;
        }
    }
    out += QLatin1Char('"');
}

// A number with the point. Values come rounded to the decimals their device
// resolves, so they are written as integers scaled by those decimals, which
// costs a fraction of Qt's shortest-form conversion and reads back the same.
QString NumberText(double value, int decimals = -1)
{
    // Scale is indexed by decimals, so only 0 to 6 decimals take the fast path; NaN and infinities
    // fail the fabs test as well and get the shortest form.
    static constexpr long long Scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals < 0 || decimals > 6 || !(std::fabs(value) < 1e12))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // For 21.5 with 2 decimals, exact is 2150 and scaled matches it. For 0.123 with 1 decimal,
    // exact is 1.23 against 1, beyond the relative 1e-9 tolerance, so the shortest form "0.123" is
    // written.
    const double exact = value * double(Scale[decimals]);
    const long long scaled = std::llround(exact);
    // A value finer than its decimals is written as it is.
    if (std::fabs(double(scaled) - exact) > 1e-9 * std::max(1.0, std::fabs(exact)))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    char text[40];
    char* end = text + sizeof text;
    char* p = end;
    // The magnitude is taken unsigned and the sign is added at the end, after the digits.
    unsigned long long magnitude = scaled < 0 ? 0ULL - (unsigned long long)scaled : (unsigned long long)scaled;
    int place = 0;
    bool fraction = false;
    // Digits from the last; the trailing zeros of the fraction are left out.
    do {
        const char digit = char('0' + magnitude % 10);
        magnitude /= 10;
        if (place < decimals) {
            if (digit != '0' || fraction) {
                *--p = digit;
                fraction = true;
            }
            if (place == decimals - 1 && fraction)
                *--p = '.';
        } else {
            *--p = digit;
        }
        ++place;
    } while (magnitude > 0 || place <= decimals);
    if (scaled < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

// Always two fixed decimals, e.g. 12.3456 gives "12.35".
QString Milliseconds(double ms) { return QString::number(ms, 'f', 2); }

// A value for text and CSV, without quotes: numbers with a point.
QString Plain(const TValue& value, int decimals = -1)
{
    if (const double* n = std::get_if<double>(&value))
        return NumberText(*n, decimals);
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const QString* s = std::get_if<QString>(&value))
        return Escaped(*s);
    return QString();
}

// A cell is quoted only for a comma, a quote or an edge blank, with inner quotes doubled, e.g. a"b
// becomes "a""b".
QString CsvCell(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.startsWith(QLatin1Char(' ')) &&
        !text.endsWith(QLatin1Char(' ')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Tag values and keys of the line protocol: commas, blanks and "=" escaped.
QString InfluxTag(const QString& text)
{
    QString out;
    for (const QChar ch : Escaped(text)) {
        if (ch == QLatin1Char(',') || ch == QLatin1Char(' ') || ch == QLatin1Char('='))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// ISO 8601 local time with milliseconds. The date and time of day are made once
// a second: Qt's formatting costs more than the rest of a record together.
QString Time(const QDateTime& time)
{
    static qint64 second = -1;
    static QString head;
    const qint64 ms = time.toMSecsSinceEpoch();
    const qint64 s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (s != second) {
        second = s;
        head = time.addMSecs(s * 1000 - ms).toString(Qt::ISODate);
        // A time zone's offset would follow the seconds; the program prints local time without it.
        head.truncate(19);
    }
    // milli is 0 to 999 and is always written as three digits, e.g. 7 gives ".007".
    const int milli = int(ms - s * 1000);
    QString out = head;
    out += QLatin1Char('.');
    out += QLatin1Char(char('0' + milli / 100));
    out += QLatin1Char(char('0' + milli / 10 % 10));
    out += QLatin1Char(char('0' + milli % 10));
    return out;
}

} // namespace

// The backslash is doubled so that "\t", "\n", "\r" and "\xHH" stay unambiguous. Other control
// characters go through AppendHexByte.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\')
            out += QLatin1String("\\\\");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\r')
            out += QLatin1String("\\r");
        else if (IsControl(c))
            AppendHexByte(out, c);
        else
            out += ch;
    }
    return out;
}

// Bytes 0x7F and above go out as escapes too, so the result is pure printable ASCII whatever the
// frame's encoding.
QString FrameText(const QByteArray& frame)
{
    QString out;
    out.reserve(frame.size());
    for (const char ch : frame) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += QLatin1String("\\\\");
        else if (c < 0x20 || c >= 0x7F)
            AppendHexByte(out, c);
        else
            out += QLatin1Char(ch);
    }
    return out;
}

// Keys and Decimals share one index per value. Units lists only the values that have a unit: with
// infos t (unit "C") and s (no unit) it becomes {"t":"C"}, and it stays empty when no value has
// one.
TJsonKeys::TJsonKeys(const std::vector<TValueInfo>& infos)
{
    for (const TValueInfo& info : infos) {
        QString key;
        AppendJsonString(key, info.Key);
        Keys << key + QLatin1Char(':');
        Decimals << info.Decimals;
        if (!info.Unit.isEmpty()) {
            Units += Units.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
            Units += key + QLatin1Char(':');
            AppendJsonString(Units, info.Unit);
        }
    }
    if (!Units.isEmpty())
        Units += QLatin1Char('}');
}

// Model, address and request are left out when empty. The request loses its last byte. "values"
// follows the keys, not the record, and "units" appears only beside a values object.
QString RecordJson(const TRecord& r, const TJsonKeys& keys)
{
    QString out;
    out.reserve(512);
    out += QLatin1String("{\"time\":\"");
    out += Time(r.Time);
    out += QLatin1Char('"');
    if (!r.Model.isEmpty()) {
        out += QLatin1String(",\"model\":");
        AppendJsonString(out, r.Model);
    }
    if (!r.Address.isEmpty()) {
        out += QLatin1String(",\"address\":");
        AppendJsonString(out, QString::fromLatin1(r.Address));
    }
    if (!r.Request.isEmpty()) {
        out += QLatin1String(",\"request\":");
        AppendJsonString(out, QString::fromLatin1(r.Request.chopped(1)));
    }
    out += QLatin1String(",\"response_ms\":");
    out += r.ResponseMs ? Milliseconds(*r.ResponseMs) : QStringLiteral("null");
    out += QLatin1String(",\"checksum_ok\":");
    out += r.ChecksumOk ? QLatin1String("true") : QLatin1String("false");
    if (r.Values) {
        out += QLatin1String(",\"values\":{");
        for (qsizetype i = 0; i < keys.Keys.size(); ++i) {
            // A record with fewer values than keys gets null for the missing ones.
            const TValue value = std::size_t(i) < r.Values->size() ? (*r.Values)[std::size_t(i)] : TValue();
            if (i > 0)
                out += QLatin1Char(',');
            out += keys.Keys[i];
            if (const double* n = std::get_if<double>(&value))
                out += NumberText(*n, keys.Decimals[i]);
            else if (const bool* b = std::get_if<bool>(&value))
                out += *b ? QLatin1String("true") : QLatin1String("false");
            else if (const QString* s = std::get_if<QString>(&value))
                AppendJsonString(out, *s);
            else
                out += QLatin1String("null");
        }
        out += QLatin1Char('}');
        if (!keys.Units.isEmpty())
            out += QLatin1String(",\"units\":") + keys.Units;
    } else if (r.Request.isEmpty()) {
        out += QLatin1String(",\"values\":null");
    }
    out += QLatin1String(",\"frame\":");
    AppendJsonString(out, QString::fromLatin1(r.Frame));
    out += QLatin1Char('}');
    return out;
}

QString RecordJson(const TRecord& record, const std::vector<TValueInfo>& infos)
{
    return RecordJson(record, TJsonKeys(infos));
}

// FJsonKeys is built from FLayout.Infos after the move, which works because FLayout is declared
// before FJsonKeys. The Russian dialect applies only to CSV.
TRecordWriter::TRecordWriter(TFormat format, TLayout layout, TCsvDialect dialect)
    : FFormat(format), FLayout(std::move(layout)), FJsonKeys(FLayout.Infos)
{
    if (format == TFormat::Csv && dialect == TCsvDialect::Russian)
        FRussian.emplace(FLayout.Infos);
}

namespace {

// Gives monostate when the answer had no values or fewer than i + 1 of them.
TValue ValueAt(const TRecord& r, std::size_t i) { return r.Values && i < r.Values->size() ? (*r.Values)[i] : TValue(); }

QString ResponseMs(const TRecord& r) { return r.ResponseMs ? Milliseconds(*r.ResponseMs) : QString(); }

} // namespace

// A format outside the switch gives no lines.
QStringList TRecordWriter::Lines(const TRecord& r)
{
    switch (FFormat) {
    case TFormat::Json:
        return {RecordJson(r, FJsonKeys)};
    case TFormat::Text:
        return {TextLine(r)};
    case TFormat::Csv:
        return CsvLines(r);
    case TFormat::Influx:
        return InfluxLines(r);
    }
    return {};
}

// The time uses a space, not Time's "T". "- ms" stands for an answer that was not measured, and a
// unit follows only numeric values. The frame is always the last field.
QString TRecordWriter::TextLine(const TRecord& r) const
{
    const std::vector<TValueInfo>& infos = FLayout.Infos;
    QStringList parts{r.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    if (!r.Model.isEmpty())
        parts << r.Model;
    if (!r.Address.isEmpty())
        parts << QString::fromLatin1(r.Address);
    parts << (r.ResponseMs ? ResponseMs(r) + QStringLiteral(" ms") : QStringLiteral("- ms"));
    if (!r.ChecksumOk)
        parts << QStringLiteral("checksum!");
    if (r.Values)
        for (std::size_t i = 0; i < infos.size(); ++i) {
            QString field = infos[i].Key + QLatin1Char('=') + Plain(ValueAt(r, i), infos[i].Decimals);
            if (!infos[i].Unit.isEmpty() && std::holds_alternative<double>(ValueAt(r, i)))
                field += QLatin1Char(' ') + infos[i].Unit;
            parts << field;
        }
    parts << FrameText(r.Frame);
    return parts.join(QLatin1Char('\t'));
}

// In the Russian dialect, a record without values still gets the header on the first call but no
// row.
QStringList TRecordWriter::CsvLines(const TRecord& r)
{
    const std::vector<TValueInfo>& infos = FLayout.Infos;
    QStringList lines;
    if (FRussian) {
        // The value log's lines; printing ends each with a line feed of its own.
        const qsizetype end = qsizetype(sizeof devices::TValueCsv::LineEnd) - 1;
        if (!FHeaderDone) {
            FHeaderDone = true;
            // fromUtf8 would drop the byte-order mark.
            lines << QChar(0xFEFF) + QString::fromUtf8(FRussian->Header().mid(3).chopped(end));
        }
        if (r.Values)
            lines << QString::fromUtf8(FRussian->Row(r.Time, *r.Values).chopped(end));
        return lines;
    }
    // The header's columns come from the layout, whatever the first record holds. A record without
    // values still gets a row, with empty value cells.
    if (!FHeaderDone) {
        FHeaderDone = true;
        QStringList header{"time", "model", "address", "response_ms", "checksum_ok"};
        for (const TValueInfo& info : infos)
            header << info.Key;
        header << "frame";
        lines << header.join(QLatin1Char(','));
    }
    // response_ms is an empty cell when the answer was not measured.
    QStringList row{Time(r.Time), CsvCell(r.Model), QString::fromLatin1(r.Address), ResponseMs(r),
                    r.ChecksumOk ? "true" : "false"};
    for (std::size_t i = 0; i < infos.size(); ++i)
        row << CsvCell(Plain(ValueAt(r, i), infos[i].Decimals));
    row << CsvCell(FrameText(r.Frame));
    lines << row.join(QLatin1Char(','));
    return lines;
}

QStringList TRecordWriter::InfluxLines(const TRecord& r) const
{
    const std::vector<TValueInfo>& infos = FLayout.Infos;
    // An unreadable answer produces no line.
    if (!r.Values)
        return {};
    QString fields;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const TValue v = ValueAt(r, i);
        // Values with no alternative set are left out rather than written as an empty field.
        if (std::holds_alternative<std::monostate>(v))
            continue;
        if (!fields.isEmpty())
            fields += QLatin1Char(',');
        fields += InfluxTag(infos[i].Key) + QLatin1Char('=');
        if (const QString* s = std::get_if<QString>(&v)) {
            QString text = Escaped(*s);
            // Escaped has already doubled each backslash, and this doubles them again for the line
            // protocol. Once its escapes are undone, the stored string is Escaped's text.
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
            fields += QLatin1Char('"') + text + QLatin1Char('"');
        } else {
            fields += Plain(v, infos[i].Decimals);
        }
    }
    if (r.ResponseMs)
        fields += (fields.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("response_ms=") + ResponseMs(r);
    // The line protocol needs at least one field, so a record with neither values nor a timing
    // yields nothing.
    if (fields.isEmpty())
        return {};
    // Tags follow the measurement in a fixed order (model tag, address, port), and the timestamp
    // is in nanoseconds, e.g. "zorvex_status,address=005 t=21.5,response_ms=12.30 <ns>".
    QString line = InfluxTag(FLayout.Measurement);
    if (!r.Tag.isEmpty())
        line += QStringLiteral(",model=") + InfluxTag(QString::fromLatin1(r.Tag));
    if (!r.Address.isEmpty())
        line += QStringLiteral(",address=") + InfluxTag(QString::fromLatin1(r.Address));
    if (!FLayout.Port.isEmpty())
        line += QStringLiteral(",port=") + InfluxTag(FLayout.Port);
    return {line + QLatin1Char(' ') + fields + QLatin1Char(' ') + QString::number(r.TimeNs)};
}

} // namespace cli
