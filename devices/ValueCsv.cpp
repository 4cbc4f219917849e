/*
 * Turns decoded values into the bytes of a CSV header or row. CsvTime and AppendDigits build the
 * fixed-width time field, and TextCell and NumberCell build each other field. Header and Row join
 * the fields with ';' and end them with LineEnd, in the order of FInfos. Row pairs values with
 * FInfos by index, so a decoder must give its values in the order of its infos.
 */
#include "devices/ValueCsv.h"

#include <algorithm>
#include <cmath>

namespace devices {

namespace {

// Writes exactly width digits, zero-padded, and drops any higher ones: 7 at width 2 gives "07",
// and 12345 at width 4 gives "2345". Width must fit the 8-byte buffer.
void AppendDigits(QByteArray& out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

// A cell that a spreadsheet takes as text and nothing else: control
// characters written as "\xHH", quoted where a ";", a quote or an edge blank
// would split or trim it, and a leading "'" where it would begin a formula.
QByteArray TextCell(const QString& text)
{
    QString cell;
    cell.reserve(text.size() + 2);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A tab (0x09) becomes the four characters \x09, so a cell never carries a line break or
        // other control character into the file.
        if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            cell += QLatin1String("\\x");
            cell += QLatin1Char(hex[c >> 4]);
            cell += QLatin1Char(hex[c & 0xF]);
        } else {
            cell += ch;
        }
    }
    if (!cell.isEmpty() && QStringLiteral("=+-@").contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    // This check comes after the apostrophe is added, so a quoted cell keeps the apostrophe inside
    // its quotes. For example, a"b becomes "a""b".
    if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) || cell.startsWith(QLatin1Char(' ')) ||
        cell.endsWith(QLatin1Char(' '))) {
        cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell.toUtf8();
}

QByteArray NumberCell(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    // Decimals outside 0 to 9 are clamped. For example, -0.004 at 2 decimals prints "-0.00", which
    // has 5 characters, 3 zeros and 1 point, so the sign is removed below.
    QByteArray text = QByteArray::number(value, 'f', std::clamp(decimals, 0, 9));
    // A value that rounds to zero has no sign.
    if (text.startsWith('-') && text.count('0') == text.size() - 1 - text.count('.'))
        text.remove(0, 1);
    text.replace('.', ',');
    return text;
}

} // namespace

// The result is always 23 bytes, day first: 10 for the date, a blank, 8 for the time, a comma and
// 3 for the milliseconds.
QByteArray CsvTime(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    QByteArray out;
    out.reserve(23);
    AppendDigits(out, d.day(), 2);
    out += '.';
    AppendDigits(out, d.month(), 2);
    out += '.';
    AppendDigits(out, d.year(), 4);
    out += ' ';
    AppendDigits(out, t.hour(), 2);
    out += ':';
    AppendDigits(out, t.minute(), 2);
    out += ':';
    AppendDigits(out, t.second(), 2);
    out += ',';
    AppendDigits(out, t.msec(), 3);
    return out;
}

TValueCsv::TValueCsv(std::vector<TValueInfo> infos) : FInfos(std::move(infos)) {}

QByteArray TValueCsv::Header() const
{
    QByteArray out = Bom;
    out += "Время";
    for (const TValueInfo& info : FInfos) {
        out += ';';
        // A caption "Ток А" with the unit caption "А" becomes "Ток А, А". Captions go through
        // TextCell; the title of the time column is appended as it is.
        out += TextCell(info.UnitCaption.isEmpty() ? info.Caption
                                                   : info.Caption + QStringLiteral(", ") + info.UnitCaption);
    }
    out += LineEnd;
    return out;
}

QByteArray TValueCsv::Row(const QDateTime& localTime, const std::vector<TValue>& values) const
{
    QByteArray out = CsvTime(localTime);
    for (std::size_t i = 0; i < FInfos.size(); ++i) {
        out += ';';
        // If values is shorter than FInfos, the remaining fields get a default TValue. Values
        // beyond FInfos.size() are never written.
        const TValue value = i < values.size() ? values[i] : TValue();
        if (const double* n = std::get_if<double>(&value))
            out += NumberCell(*n, FInfos[i].Decimals);
        else if (const bool* b = std::get_if<bool>(&value))
            out += *b ? "да" : "нет";
        else if (const QString* s = std::get_if<QString>(&value))
            out += TextCell(*s);
    }
    out += LineEnd;
    return out;
}

} // namespace devices
