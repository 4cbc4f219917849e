#pragma once

#include "cli/Decode.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Passport.h"
#include "engine/ExchangeEngine.h"
#include "engine/QtExchangeClock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>

class TAdapterWait;
class TBComPort;
class TPortOperations;

namespace cli {

// The command line's face of the exchange engine: one command's run, from the
// first request to the exit status, with each answer printed as it comes.
class TCliSession final : public TExchangeFace {
public:
    using TSink = std::function<void(const QString& line)>;
    // port replaces the serial port the options name (tests drive a scripted fake).
    TCliSession(TSink out, TSink err, TPortOperations* port = nullptr);
    ~TCliSession() override;

    // Opens the port and sends the first request; false when the run ended at once.
    bool Start(const TOptions& options);
    // Start, then serve the line until the run ends; the exit status.
    int Run(const TOptions& options);
    // The response timer's handler (tests call it in place of the timer).
    void ResponseTimeout() { Guarded(&TExchangeEngine::ResponseTimeout); }
    // The quiet timer's handler, likewise.
    void QuietTimeout() { Guarded(&TExchangeEngine::QuietTimeout); }
    // Ends the run from outside (a signal), as the given status.
    void Stop(int status);

    // settings write --calibration: asks the technician before anything is sent.
    TPassportCommand::TConfirm ConfirmCalibration;

    // Each answer as it is printed, with its JSON, for a feed beside the output.
    std::function<void(const TRecord& record, const QString& json)> OnRecord;

    bool Finished() const { return FFinished; }
    const TExchangeEngine& Engine() const { return FEngine; }
    int ExitStatus() const { return FStatus; }
    // Whether stderr shows a progress line that is rewritten in place.
    bool FProgressInPlace = false;

protected:
    void LogLine(const QByteArray& text) override;
    void UpdateCounters() override {}
    void DeliverFrame(const QByteArray& frame) override;
    void DeclareLinkLost() override;
    void ReportError(const std::exception& error) override;

private:
    // An engine event from a timer: what it raises ends the run.
    void Guarded(void (TExchangeEngine::*event)());
    // The adapter vanished: a poll waits for it, any other command ends.
    void DeviceLost();
    void Reopened(const QString& lost, const QString& name, qint64 goneMs);
    void Send(const QByteArray& request);
    void Finish(int status, const QString& message = QString());
    void Print(const TRecord& record);
    TRecord RecordOf(const QByteArray& frame);
    void OnStatus(const QByteArray& frame);
    void OnScan(const QByteArray& frame);
    void OnRead(const QByteArray& frame);
    void OnRaw(const QByteArray& frame);
    void OnPassport(const QByteArray& frame);
    // The settings run cut for the cause given; false for any other command.
    bool CutPassport(passport::TCut why, int status, const QString& cause);
    void PollNext();
    void ScanNext();
    void ScanDone();
    QString LossMessage() const;
    // What failed in an answer that could not be read, for stderr.
    QString BadAnswerText(const TRecord& record) const;
    // Moves to the next address; found: whether the one asked answered soundly.
    void ScanMoveOn(bool found);
    // A late answer of an address asked before; true when the frame is one.
    bool TakeLateAnswer(TRecord& record);
    void PollGoesOn();

    TSink FOut;
    TSink FErr;
    std::unique_ptr<TBComPort> FOwnPort;
    TPortOperations* FLine = nullptr;
    TAdapterWait* FWait = nullptr;
    QTimer FTimer;
    QTimer FQuiet;
    TQtExchangeClock FClock{FTimer, FQuiet};
    TExchangeEngine FEngine;
    QTimer FPause;
    QEventLoop FLoop;
    TOptions FOptions;
    TRecordWriter FWriter{TFormat::Json};
    bool FWriterReady = false;
    TReadPlan FPlan;
    std::unique_ptr<TPassportCommand> FPassport;
    bool FFinished = false;
    int FStatus = ExitOk;
    int FMeasured = 0; // response times the engine had measured at the last answer
    int FAnswers = 0;
    bool FBadAnswer = false;
    // Scanning.
    int FScanAddress = 0;
    int FFound = 0;
    bool FEchoEver = false;
    QElapsedTimer FScanClock;
    int FScanBadTries = 0;      // answers at the address asked that failed their check
    QList<int> FScanFound;      // the addresses that answered soundly
    QStringList FScanFailed;    // addresses that gave nothing but failed answers
    // Polling without end: the device has been silent and stderr said so.
    bool FSilent = false;
};

} // namespace cli
