#pragma once

#include "cli/Options.h"
#include "devices/Passport.h"

#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace cli {

// settings save|compare|write: the settings passport's run on the command line.
// The file is read and every value checked before the port opens; the session
// sends Request() and hands back each answer.
class TPassportCommand {
public:
    using TSink = std::function<void(const QString& line)>;
    // Asks the technician (the prompt names the factory calibration); true to go on.
    using TConfirm = std::function<bool(const QString& prompt)>;

    TPassportCommand(TSink out, TSink err);

    struct TRefusal {
        int Status = ExitOk;
        QString Message;
    };
    TRefusal Prepare(const TOptions& options, const TConfirm& confirm);

    QByteArray Request() const { return FJob ? FJob->Request() : QByteArray(); }
    // The answer to Request(); true once the run has ended (Status, Message).
    bool Answer(const QByteArray& frame);
    // The run cannot go on: status and cause as the session names them.
    void Cut(passport::TCut why, int status, const QString& cause);
    bool Ended() const { return FEnded; }
    int Status() const { return FStatus; }
    const QString& Message() const { return FMessage; }

private:
    void End();
    void PrintTable();
    QString Row(int setting, const QString& result) const;

    TSink FOut;
    TSink FErr;
    TOptions FOptions;
    std::optional<passport::TPassport> FFile;
    std::unique_ptr<passport::TJob> FJob;
    std::unique_ptr<QSaveFile> FSave;
    bool FEnded = false;
    int FStatus = ExitOk;
    QString FMessage;
};

} // namespace cli
