#pragma once

#include "cli/Options.h"
#include "devices/ValueCsv.h"
#include "devices/Values.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cli {

// One answer as the program prints it.
struct TRecord {
    QDateTime Time;
    qint64 TimeNs = 0;  // the same moment in nanoseconds since the epoch
    QString Model;      // the list's name; empty for a raw request
    QByteArray Tag;     // the model's tag ("SLT", "OV4"); empty for a raw request
    QByteArray Address; // the address that answered
    QByteArray Request; // printed for a raw request only
    std::optional<double> ResponseMs;
    bool ChecksumOk = false;
    // One per description of what was read; nothing when the answer could not be read.
    std::optional<std::vector<devices::TValue>> Values;
    QByteArray Frame; // as received, without its CR
};

// What every record of a run carries besides itself.
struct TLayout {
    std::vector<devices::TValueInfo> Infos; // what was read: the columns and fields
    QString Measurement;                    // InfluxDB: what was read ("zorvex_status")
    QString Port;                           // InfluxDB: the port's tag
};

// The JSON of a layout's keys and units, made once for all its records.
struct TJsonKeys {
    explicit TJsonKeys(const std::vector<devices::TValueInfo>& infos = {});
    QStringList Keys; // "\"key\":" for each value
    QList<int> Decimals;
    QString Units;    // the "units" object; empty when no value has a unit
};

// Turns records into lines of one format. The CSV header comes first and its
// columns are the layout's, whatever the first answer holds.
class TRecordWriter {
public:
    explicit TRecordWriter(TFormat format, TLayout layout = {}, TCsvDialect dialect = TCsvDialect::Plain);
    // The lines to print for record, each without its line end; none where
    // the format has nothing to say (InfluxDB and an unreadable answer).
    QStringList Lines(const TRecord& record);
    const TLayout& Layout() const { return FLayout; }
    const TJsonKeys& JsonKeys() const { return FJsonKeys; }

private:
    QString TextLine(const TRecord& r) const;
    QStringList CsvLines(const TRecord& r);
    QStringList InfluxLines(const TRecord& r) const;
    TFormat FFormat;
    TLayout FLayout;
    TJsonKeys FJsonKeys;
    // The Russian dialect: the value log's rows; an answer without values has no row.
    std::optional<devices::TValueCsv> FRussian;
    bool FHeaderDone = false;
};

// A record as one JSON object: values as numbers, flags or strings keyed by
// their keys, units apart, the frame in Latin-1 so that it is its bytes.
QString RecordJson(const TRecord& record, const std::vector<devices::TValueInfo>& infos);
QString RecordJson(const TRecord& record, const TJsonKeys& keys);

// Control characters as escapes ("\t", "\x1B"), a backslash doubled: what a
// line of text or a CSV cell may hold without a terminal acting on it.
QString Escaped(const QString& text);
// A frame's bytes for a line of text: printable ASCII as it is, every other
// byte as "\xHH", a backslash doubled, so that the bytes can be had back.
QString FrameText(const QByteArray& frame);

} // namespace cli
