#pragma once

#include "cli/Decode.h"
#include "devices/DeviceKind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cli {

// Exit statuses, as --help and the manual page list them.
enum TExit : int {
    ExitOk = 0,
    ExitDiffers = 1, // settings: a compare found differences, a write left some unconfirmed
    ExitUsage = 2,
    ExitPort = 3,
    ExitNoEcho = 4,
    ExitNoAnswer = 5,
    ExitBadAnswer = 6,
    ExitFile = 7, // settings: the file refused, or the calibration not confirmed
};

enum class TCommand { Help, Version, Poll, Scan, Read, Send, Settings };
enum class TFormat { Json, Text, Csv, Influx };
// CSV for machines (",", the point) or as a Russian spreadsheet opens it, the value log's rows.
enum class TCsvDialect { Plain, Russian };
enum class TSettingsOp { Save, Compare, Write };

struct TOptions {
    TCommand Command = TCommand::Help;
    QString Port;
    int Baud = 9600;
    devices::TDeviceKind Kind = devices::TDeviceKind::None;
    QByteArray Address; // three digits
    int Count = 0;      // poll: answers to print; 0 without end
    int IntervalMs = 0; // poll: pause after an answer
    int From = 0;
    int To = 999;
    int Tries = 1;
    int TimeoutMs = 300;
    TReadWhat What = TReadWhat::Settings;
    int Channel = 0; // 0: none given
    QByteArray Raw;
    TFormat Format = TFormat::Json;
    TCsvDialect CsvDialect = TCsvDialect::Plain;
    bool Log = false;
    QString Mqtt;            // poll: the broker's address, as given
    QString MqttCredentials; // poll: a file with the broker's user name and password
    TSettingsOp SettingsOp = TSettingsOp::Save;
    QString File;             // settings: the passport
    bool Calibration = false; // settings: the factory calibration too
};

struct TParsed {
    TOptions Options;
    QString Error; // empty when the arguments hold
};

// The arguments after the program's name.
TParsed ParseArguments(const QStringList& args);

// The full --help text in the current language.
QString HelpText();

// The request's model as the device list names it.
QString ModelName(devices::TDeviceKind kind);

// "zorvex-cli 1.4.1".
QString VersionText();

} // namespace cli
