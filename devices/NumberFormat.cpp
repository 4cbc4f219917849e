/*
 * Converts numbers to and from text that uses a comma as its decimal mark. FormatFixed gives a set
 * count of decimals, and FormatGeneral gives up to 15 significant digits in plain or E form.
 * ParseNumber accepts only comma text and rewrites it into the point form from_chars reads.
 */
#include "devices/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace devices {

QString FormatFixed(double value, int decimals)
{
    // Decimals are clamped to 0..9; for example, 2.5 with 2 gives "2,50".
    return QString::number(value, 'f', std::clamp(decimals, 0, 9)).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FormatGeneral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0"); // negative zero too

    // to_chars, unlike printf, never takes the decimal point from the locale.
    char buf[64];
    // Fourteen digits after the point give 15 significant digits, rounded: 1234.5 becomes
    // "1.23450000000000e+03".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const bool negative = sci.front() == '-';
    const std::size_t mantStart = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = mantStart; i < ePos; ++i)
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    // Trailing zeros go, but one digit always stays, so the digits of 1234.5 become "123455" with
    // exponent 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string out = negative ? "-" : "";
    // Exponents below -4 or from 15 up take E form: 1.5e20 gives "1,5E20".
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (n > 1)
            out += ',' + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent >= 0) {
        // With digits "12345" and exponent 3, intLen is 4, giving "1234,5"; digits "12" with
        // exponent 5 are padded to "120000".
        const int intLen = exponent + 1;
        if (n <= intLen) {
            out += digits + std::string(static_cast<std::size_t>(intLen - n), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(intLen)) + ',' +
                   digits.substr(static_cast<std::size_t>(intLen));
        }
    } else {
        // Exponent -3 with digits "25" gives "0,0025".
        out += "0," + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return QString::fromLatin1(out.c_str());
}

std::optional<double> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    std::string plain;
    int i = 0;
    const int len = static_cast<int>(t.size());
    auto digitsFrom = [&](int& at) {
        int count = 0;
        while (at < len && t.at(at) >= QLatin1Char('0') && t.at(at) <= QLatin1Char('9')) {
            plain.push_back(static_cast<char>(t.at(at).unicode()));
            ++at;
            ++count;
        }
        return count;
    };
    // A plus sign is consumed but not copied, because from_chars rejects a leading plus.
    if (i < len && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        if (t.at(i) == QLatin1Char('-'))
            plain.push_back('-');
        ++i;
    }
    int mantissaDigits = digitsFrom(i);
    // Only a comma is a decimal mark; a point stops the scan, and the check that the whole text
    // was read then rejects it.
    if (i < len && t.at(i) == QLatin1Char(',')) {
        plain.push_back('.');
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    // One digit on either side is enough, so ",5" and "5," pass while "," alone fails.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < len && (t.at(i) == QLatin1Char('E') || t.at(i) == QLatin1Char('e'))) {
        plain.push_back('e');
        ++i;
        if (i < len && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
            plain.push_back(static_cast<char>(t.at(i++).unicode()));
        if (digitsFrom(i) == 0)
            return std::nullopt;
    }
    if (i != len)
        return std::nullopt;
    if (!plain.empty() && plain.back() == '.')
        plain.pop_back();
    double value = 0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A value out of double's range, such as "1E999", makes from_chars fail and gives nothing.
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

QString LongTimeText(const QTime& time) { return time.toString(QStringLiteral("hh:mm:ss")); }

} // namespace devices
