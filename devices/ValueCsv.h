#pragma once

#include "devices/Values.h"

#include <QByteArray>
#include <QDateTime>

#include <vector>

namespace devices {

// Decoded values as rows a Russian spreadsheet opens as they are: UTF-8 with a
// byte-order mark, ";" between fields, the decimal comma, local time with
// milliseconds first. The value log, the trend export and zorvex-cli write
// their rows with it, so the three files read alike.
class TValueCsv {
public:
    explicit TValueCsv(std::vector<TValueInfo> infos);

    // The byte-order mark, then "Время" and each value's caption with its unit.
    QByteArray Header() const;
    // One row; an absent value leaves its field empty.
    QByteArray Row(const QDateTime& localTime, const std::vector<TValue>& values) const;
    const std::vector<TValueInfo>& Infos() const { return FInfos; }

    static constexpr char Bom[] = "\xEF\xBB\xBF";
    static constexpr char LineEnd[] = "\r\n";

private:
    std::vector<TValueInfo> FInfos;
};

// "14.03.2026 09:05:07,042": what a Russian spreadsheet reads as a time of day with its date.
QByteArray CsvTime(const QDateTime& localTime);

} // namespace devices
