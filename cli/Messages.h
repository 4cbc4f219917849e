#pragma once

#include <QString>

namespace cli {

// What the program says on stderr, Russian or English by the locale.
enum class TMsg {
    Usage,
    UnknownCommand,
    UnknownOption,
    MissingValue,
    MissingOption,
    BadValue,
    NotForModel,
    PortError,
    PortLost,
    AdapterWait,
    AdapterBack,
    NoEcho,
    NoAnswer,
    BadChecksum,
    UnexpectedAnswer,
    ScanProgress,
    ScanSummary,
    ForeignAnswer,
    ScanBadAnswers,
    LinkLostGoingOn,
    AnswersAgain,
    CredentialsUnreadable,
    MqttUnreachable,
    MqttLost,
    MqttBack,
    MqttRefused,
    MqttQueueFull,
    MqttUndelivered,
    NoCalibration,
    PassportUnreadable,
    PassportRefused,
    PassportOtherModel,
    PassportOtherAddress,
    PassportNotSaved,
    PassportSaved,
    PassportSame,
    PassportDiffer,
    PassportWritten,
    PassportCut,
    PassportAcknowledged,
    PassportStopped,
    PassportBadAnswer,
    PassportColumnsSave,
    PassportColumns,
    PassportSameValue,
    PassportDifferentValue,
    PassportNotRead,
    CalibrationConfirm,
    CalibrationNotConfirmed,
    Count // not a message: how many there are
};

// English when LC_ALL, LC_MESSAGES or LANG (the first one set) is "C",
// "POSIX" or an English locale; Russian otherwise.
bool EnglishWanted();
void SetEnglish(bool english);
// The language the texts are in now.
bool English();

// The text of msg, "%1"... to be filled with arg().
QString Text(TMsg msg);
// A message of the port component, which speaks Russian only.
QString PortMessage(const QString& russian);
// The summary of a scan: devices found among the addresses asked, in seconds.
QString ScanSummaryText(int found, int addresses, const QString& seconds);

} // namespace cli
