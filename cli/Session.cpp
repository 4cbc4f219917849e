/*
 * Drives one command-line run over a serial line. TCliSession owns a port or borrows one, passes
 * received characters to a TExchangeEngine, and answers the frames, timeouts and link losses the
 * engine reports by printing records and sending the next request. Start checks the options, opens
 * the port and sends the first request; Run then spins a local event loop until Finish quits it
 * with the exit status. Poll, scan, read, send and settings each have a frame handler. Finish acts
 * once and stops every timer, and later callbacks that see FFinished do nothing.
 */
#include "cli/Session.h"

#include "cli/Messages.h"
#include "devices/Cp1251.h"
#include "devices/Frame.h"
#include "port/AdapterWait.h"
#include "port/BCPort.h"

#include <QDateTime>

#include <chrono>

namespace cli {

namespace {

// Rates other than 2400, 4800 and 19200 fall back to 9600, e.g. 115200 gives br9600.
TBaudRate RateOf(int baud)
{
    switch (baud) {
    case 2400:
        return br2400;
    case 4800:
        return br4800;
    case 19200:
        return br19200;
    default:
        return br9600;
    }
}

// One decimal of seconds, e.g. 1234 ms gives "1.2".
QString Seconds(qint64 ms) { return QString::number(ms / 1000.0, 'f', 1); }

} // namespace

// A port is created and owned only when none is passed in; FLine points at whichever is used. The
// adapter wait and the device-lost handling exist only for an owned port.
TCliSession::TCliSession(TSink out, TSink err, TPortOperations* port)
    : FOut(std::move(out)), FErr(std::move(err)), FOwnPort(port ? nullptr : std::make_unique<TBComPort>()),
      FLine(port ? port : FOwnPort.get()), FEngine(*this, *FLine, FClock)
{
    if (FOwnPort) {
        FWait = new TAdapterWait(*FOwnPort, &FTimer);
        QObject::connect(FWait, &TAdapterWait::Reopened, &FTimer,
                         [this](const QString& lost, const QString& name, qint64 goneMs) {
                             Reopened(lost, name, goneMs);
                         });
        FOwnPort->OnDeviceLost = [this](QObject*) {
            // Closing waits for the port's thread, so it happens after this delivery.
            QTimer::singleShot(0, &FTimer, [this] { DeviceLost(); });
        };
    }
    // FTimer is the response timeout, FQuiet the engine's quiet-line wait, and FPause the pause
    // between poll requests; each fires once per start.
    FTimer.setSingleShot(true);
    FQuiet.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { ResponseTimeout(); });
    QObject::connect(&FQuiet, &QTimer::timeout, &FQuiet, [this] { Guarded(&TExchangeEngine::QuietTimeout); });
    FPause.setSingleShot(true);
    QObject::connect(&FPause, &QTimer::timeout, &FPause, [this] { PollNext(); });
    // Characters arriving after the run has finished are ignored; an engine exception becomes a
    // port error.
    FLine->OnRxChar = [this](QObject*, int count) {
        if (FFinished)
            return;
        try {
            FEngine.ReceiveChars(count);
        } catch (const std::exception& error) {
            ReportError(error);
        }
    };
}

// Runs one engine event and turns any std::exception into a port error instead of letting it leave
// the event loop.
void TCliSession::Guarded(void (TExchangeEngine::*event)())
{
    try {
        (FEngine.*event)();
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

// The receive handler is cleared first so that no late delivery reaches a session being destroyed.
TCliSession::~TCliSession()
{
    FLine->OnRxChar = nullptr;
    PollActive = false;
    if (FOwnPort)
        FOwnPort->Close();
}

// The writer gets only its format here; Print rebuilds it with the layout on the first record.
// Returns false when the run finished during Start, as a refusal, a port error, help or version
// does, so Run skips the event loop.
bool TCliSession::Start(const TOptions& options)
{
    FOptions = options;
    FWriter = TRecordWriter(options.Format);
    // Scan uses the given timeout and tries; every other command waits 300 ms and allows 5
    // timeouts.
    FTimer.setInterval(options.Command == TCommand::Scan ? options.TimeoutMs : 300);
    FEngine.SetTimeoutLimit(options.Command == TCommand::Scan ? options.Tries : 5);
    if (options.Command == TCommand::Read) {
        FPlan = PlanRead(options.Kind, options.What, options.Address, options.Channel);
        if (!FPlan.Refusal.isEmpty()) {
            Finish(ExitUsage, FPlan.Refusal);
            return false;
        }
    }
    if (options.Command == TCommand::Settings) {
        // The file is read and checked before the port opens.
        FPassport = std::make_unique<TPassportCommand>(FOut, FErr);
        const TPassportCommand::TRefusal refusal = FPassport->Prepare(options, ConfirmCalibration);
        if (refusal.Status != ExitOk) {
            Finish(refusal.Status, refusal.Message);
            return false;
        }
    }
    // A borrowed port is taken as already open.
    if (FOwnPort) {
        try {
            FOwnPort->SetPort(options.Port);
            FOwnPort->SetBaudRate(RateOf(options.Baud));
            FOwnPort->Open();
            FWait->Remember();
        } catch (const EComPort& error) {
            Finish(ExitPort, Text(TMsg::PortError).arg(options.Port, PortMessage(error.Message())));
            return false;
        }
    }
    FEngine.StartRun();
    // Scan overwrites DeviceNumber for each address it asks.
    DeviceNumber = options.Address;
    PollActive = true;
    switch (options.Command) {
    case TCommand::Poll:
        PollNext();
        break;
    case TCommand::Scan:
        FScanAddress = options.From;
        FScanClock.start();
        ScanNext();
        break;
    case TCommand::Read:
        Send(FPlan.Request);
        break;
    case TCommand::Send:
        Send(devices::MakeFrame(options.Raw));
        break;
    case TCommand::Settings:
        Send(FPassport->Request());
        break;
    case TCommand::Help:
    case TCommand::Version:
        Finish(ExitOk);
        break;
    }
    return !FFinished;
}

// The status is FStatus as Finish left it.
int TCliSession::Run(const TOptions& options)
{
    if (Start(options))
        FLoop.exec();
    return FStatus;
}

// A running settings command is cut so a save is cancelled and the table is printed; otherwise the
// run just finishes.
void TCliSession::Stop(int status)
{
    if (!CutPassport(passport::TCut::Stopped, status, Text(TMsg::PassportStopped)))
        Finish(status);
}

// True only when a settings run was still going and has now been cut and finished.
bool TCliSession::CutPassport(passport::TCut why, int status, const QString& cause)
{
    if (FOptions.Command != TCommand::Settings || !FPassport || FFinished)
        return false;
    FPassport->Cut(why, status, cause);
    Finish(FPassport->Status(), FPassport->Message());
    return true;
}

void TCliSession::Send(const QByteArray& request)
{
    try {
        FEngine.SendRequest(request);
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

// The first status wins. Every timer and the adapter wait are stopped so no later event restarts
// the run.
void TCliSession::Finish(int status, const QString& message)
{
    if (FFinished)
        return;
    FFinished = true;
    FStatus = status;
    PollActive = false;
    FTimer.stop();
    FQuiet.stop();
    FPause.stop();
    if (FWait)
        FWait->Cancel();
    FEngine.StopRun();
    if (!message.isEmpty())
        FErr(QStringLiteral("zorvex-cli: ") + message);
    FLoop.quit();
}

// Only with --log. A trailing CR is dropped and the bytes are decoded from CP1251 to the error
// sink.
void TCliSession::LogLine(const QByteArray& text)
{
    if (!FOptions.Log)
        return;
    QByteArray line = text;
    if (line.endsWith('\r'))
        line.chop(1);
    FErr(devices::FromCp1251(line));
}

// The nanosecond time is taken once and the QDateTime derived from it, so every format shows the
// same moment.
TRecord TCliSession::RecordOf(const QByteArray& frame)
{
    TRecord r;
    r.TimeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    r.Time = QDateTime::fromMSecsSinceEpoch(r.TimeNs / 1'000'000);
    if (FOptions.Command != TCommand::Send) {
        r.Model = ModelName(FOptions.Kind);
        r.Tag = devices::KindTag(FOptions.Kind);
    }
    r.Address = DeviceNumber;
    // The engine measures an answer only when it answers the request outstanding.
    const TResponseTimes& times = FEngine.ResponseTimes();
    // A timing shows only when the engine's count of measurements has moved since the last record,
    // so an answer the engine did not measure gets none.
    if (times.Count != FMeasured)
        r.ResponseMs = times.LastMs;
    FMeasured = times.Count;
    r.ChecksumOk = devices::FrameChecksumOK(frame);
    // A sound answer says who answered; a corrupt one cannot be taken at its word.
    if (r.ChecksumOk && AnswerAddress(frame).size() == 3)
        r.Address = AnswerAddress(frame);
    r.Frame = frame;
    return r;
}

// The layout is chosen by command: poll and scan print status values, read prints the planned
// item, and send has no values and the raw measurement.
void TCliSession::Print(const TRecord& record)
{
    if (!FWriterReady) {
        FWriterReady = true;
        TLayout layout;
        layout.Port = FOptions.Port;
        if (FOptions.Command == TCommand::Poll || FOptions.Command == TCommand::Scan) {
            layout.Infos = devices::ValueInfos(FOptions.Kind, devices::TItem::Status);
            layout.Measurement = QStringLiteral("zorvex_status");
        } else if (FOptions.Command == TCommand::Read) {
            static const char* const names[] = {"status",     "settings", "discrete_types",
                                                "statistics", "version",  "calibration"};
            layout.Infos = devices::ValueInfos(FOptions.Kind, FPlan.Item);
            layout.Measurement = QStringLiteral("zorvex_") + QLatin1String(names[int(FPlan.Item)]);
        } else {
            layout.Measurement = QStringLiteral("zorvex_raw");
        }
        FWriter = TRecordWriter(FOptions.Format, std::move(layout), FOptions.CsvDialect);
    }
    const QStringList lines = FWriter.Lines(record);
    for (const QString& line : lines)
        FOut(line);
    // OnRecord always gets JSON, reusing the printed line when the format is already JSON.
    if (OnRecord)
        OnRecord(record, FOptions.Format == TFormat::Json && lines.size() == 1
                             ? lines.first()
                             : RecordJson(record, FWriter.JsonKeys()));
}

// The checksum is judged first. A foreign address is reported unless the read plan is
// unchecksummed, whose answers need not carry the asked address.
QString TCliSession::BadAnswerText(const TRecord& r) const
{
    const QString frame = FrameText(r.Frame);
    if (!r.ChecksumOk)
        return Text(TMsg::BadChecksum).arg(frame);
    if (r.Address != DeviceNumber && !(FOptions.Command == TCommand::Read && !FPlan.Checksummed))
        return Text(TMsg::ForeignAnswer).arg(QString::fromLatin1(r.Address), QString::fromLatin1(DeviceNumber), frame);
    return Text(TMsg::UnexpectedAnswer).arg(frame);
}

void TCliSession::DeliverFrame(const QByteArray& frame)
{
    if (FFinished)
        return;
    switch (FOptions.Command) {
    case TCommand::Poll:
        OnStatus(frame);
        break;
    case TCommand::Scan:
        OnScan(frame);
        break;
    case TCommand::Read:
        OnRead(frame);
        break;
    case TCommand::Send:
        OnRaw(frame);
        break;
    case TCommand::Settings:
        OnPassport(frame);
        break;
    case TCommand::Help:
    case TCommand::Version:
        break;
    }
}

// Values are decoded only from an answer of the polled address carrying the status letter. Any bad
// answer makes a counted poll end with ExitBadAnswer, and with Count 0 polling never ends here.
void TCliSession::OnStatus(const QByteArray& frame)
{
    TRecord r = RecordOf(frame);
    if (r.Address == DeviceNumber && devices::CheckedLetter(frame) == devices::StatusLetter)
        r.Values = devices::DecodeValues(FOptions.Kind, devices::TItem::Status, frame);
    Print(r);
    if (!r.Values) {
        FBadAnswer = true;
        FErr(QStringLiteral("zorvex-cli: ") + BadAnswerText(r));
    } else if (FSilent) {
        FSilent = false;
        FErr(QStringLiteral("zorvex-cli: ") + Text(TMsg::AnswersAgain).arg(QString::fromLatin1(DeviceNumber)));
    }
    ++FAnswers;
    if (FOptions.Count > 0 && FAnswers >= FOptions.Count) {
        Finish(FBadAnswer ? ExitBadAnswer : ExitOk);
        return;
    }
    if (FOptions.IntervalMs > 0)
        FPause.start(FOptions.IntervalMs);
    else
        PollNext();
}

void TCliSession::PollNext() { Send(StatusRequest(FOptions.Kind, FOptions.Address)); }

// The lost-link message is printed once per silent spell; OnStatus clears FSilent at the next good
// answer.
void TCliSession::PollGoesOn()
{
    // Unattended polling outlasts a device that is off for a while, as the window does.
    if (!FSilent) {
        FSilent = true;
        FErr(QStringLiteral("zorvex-cli: ") + Text(TMsg::LinkLostGoingOn).arg(LossMessage()));
    }
    PollNext();
}

// An answer counts as late when its checksum holds and its three-digit address lies in [From,
// FScanAddress), e.g. 005 arriving while 007 is asked. True is returned even for an address
// already found, so the caller re-asks the current one.
bool TCliSession::TakeLateAnswer(TRecord& r)
{
    bool ok = false;
    const int address = r.Address.toInt(&ok);
    if (!r.ChecksumOk || !ok || r.Address.size() != 3 || address < FOptions.From || address >= FScanAddress)
        return false;
    // Its own answer, only later than its tries waited: found, once.
    if (!FScanFound.contains(address)) {
        r.Values = devices::DecodeValues(FOptions.Kind, devices::TItem::Status, r.Frame);
        if (r.Values && devices::CheckedLetter(r.Frame) == devices::StatusLetter) {
            FScanFound.append(address);
            FScanFailed.removeAll(QString::fromLatin1(r.Address));
            ++FFound;
            Print(r);
        }
    }
    return true;
}

// Any frame at all shows the line echoes, which ScanDone uses to tell no answer from no echo.
void TCliSession::OnScan(const QByteArray& frame)
{
    FEchoEver = true;
    TRecord r = RecordOf(frame);
    if (r.ChecksumOk && r.Address == DeviceNumber && devices::CheckedLetter(frame) == devices::StatusLetter)
        r.Values = devices::DecodeValues(FOptions.Kind, devices::TItem::Status, frame);
    if (r.Values) {
        FScanFound.append(FScanAddress);
        ++FFound;
        Print(r);
        ScanMoveOn(true);
        return;
    }
    // A late answer costs the current address none of its tries.
    if (TakeLateAnswer(r)) {
        // The address asked has not answered yet: it is asked again.
        Send(StatusRequest(FOptions.Kind, DeviceNumber));
        return;
    }
    FBadAnswer = true;
    FErr(QStringLiteral("zorvex-cli: ") + BadAnswerText(r));
    // With Tries 3, the first two bad answers are asked again and the third moves on.
    if (++FScanBadTries < FOptions.Tries)
        Send(StatusRequest(FOptions.Kind, DeviceNumber));
    else
        ScanMoveOn(false);
}

// An address counts as failed only when it gave bad answers and was not found; one that stayed
// silent is not listed.
void TCliSession::ScanMoveOn(bool found)
{
    if (!found && FScanBadTries > 0)
        FScanFailed << QString::fromLatin1(DeviceNumber);
    FScanBadTries = 0;
    ++FScanAddress;
    if (!found) {
        // A device may still be answering the address just left: the next one
        // is asked once the line has been quiet.
        FEngine.AwaitQuietLine();
    }
    ScanNext();
}

// The address is padded to three digits, e.g. 7 gives "007". The progress line starts with a CR
// and ends with an erase to line end and a CR, so the next line overwrites it.
void TCliSession::ScanNext()
{
    const int total = FOptions.To - FOptions.From + 1;
    if (FScanAddress > FOptions.To) {
        ScanDone();
        return;
    }
    DeviceNumber = QByteArray::number(FScanAddress).rightJustified(3, '0');
    if (FProgressInPlace)
        FErr(QStringLiteral("\r") +
             Text(TMsg::ScanProgress)
                 .arg(QString::fromLatin1(DeviceNumber))
                 .arg(FScanAddress - FOptions.From + 1)
                 .arg(total)
                 .arg(FFound) +
             QStringLiteral("\x1b[K\r"));
    Send(StatusRequest(FOptions.Kind, DeviceNumber));
}

// Bad answers decide first, with ExitBadAnswer even when devices were found. Then any find gives
// ExitOk, echo without an answer gives ExitNoAnswer over the range, e.g. "000-999", and no echo
// gives ExitNoEcho.
void TCliSession::ScanDone()
{
    const int total = FOptions.To - FOptions.From + 1;
    if (FProgressInPlace)
        FErr(QStringLiteral("\r\x1b[K\r"));
    FErr(ScanSummaryText(FFound, total, Seconds(FScanClock.elapsed())));
    if (!FScanFailed.isEmpty())
        Finish(ExitBadAnswer, Text(TMsg::ScanBadAnswers).arg(FScanFailed.join(QStringLiteral(", "))));
    else if (FFound > 0)
        Finish(ExitOk);
    else if (FEchoEver)
        Finish(
            ExitNoAnswer,
            Text(TMsg::NoAnswer)
                .arg(
                    QStringLiteral("%1-%2").arg(FOptions.From, 3, 10, QChar('0')).arg(FOptions.To, 3, 10, QChar('0'))));
    else
        Finish(ExitNoEcho, Text(TMsg::NoEcho));
}

// An unchecksummed plan takes any checksum and address, but the letter must still match. One
// answer always ends the read.
void TCliSession::OnRead(const QByteArray& frame)
{
    TRecord r = RecordOf(frame);
    const bool checked = !FPlan.Checksummed || r.ChecksumOk;
    // The identification answer carries the device's number, not the one asked.
    const bool ours = !FPlan.Checksummed || r.Address == DeviceNumber;
    if (checked && ours && devices::ResponseLetter(frame) == FPlan.Letter)
        r.Values = devices::DecodeValues(FOptions.Kind, FPlan.Item, frame);
    Print(r);
    if (r.Values)
        Finish(ExitOk);
    else
        Finish(ExitBadAnswer, BadAnswerText(r));
}

// Only the checksum decides the outcome. The address is cleared because a raw frame's address is
// not interpreted.
void TCliSession::OnRaw(const QByteArray& frame)
{
    TRecord r = RecordOf(frame);
    r.Address.clear();
    r.Request = devices::MakeFrame(FOptions.Raw);
    Print(r);
    if (r.ChecksumOk)
        Finish(ExitOk);
    else
        Finish(ExitBadAnswer, BadAnswerText(r));
}

// Each answer either ends the run with the passport's status and message or is followed at once by
// the passport's next request.
void TCliSession::OnPassport(const QByteArray& frame)
{
    if (FPassport->Answer(frame))
        Finish(FPassport->Status(), FPassport->Message());
    else
        Send(FPassport->Request());
}

QString TCliSession::LossMessage() const
{
    return FEngine.LastLossCause() == TLinkLossCause::NoEcho ? Text(TMsg::NoEcho)
                                                     : Text(TMsg::NoAnswer).arg(QString::fromLatin1(DeviceNumber));
}

// A scan moves on to the next address, and a "no answer" loss marks the line as echoing. An
// endless poll keeps going; any other run ends with ExitNoEcho or ExitNoAnswer, through the
// passport when settings are running.
void TCliSession::DeclareLinkLost()
{
    if (FFinished)
        return;
    if (FOptions.Command == TCommand::Scan) {
        if (FEngine.LastLossCause() == TLinkLossCause::NoAnswer)
            FEchoEver = true;
        ScanMoveOn(false);
        return;
    }
    if (FOptions.Command == TCommand::Poll && FOptions.Count == 0) {
        PollGoesOn();
        return;
    }
    const int status = FEngine.LastLossCause() == TLinkLossCause::NoEcho ? ExitNoEcho : ExitNoAnswer;
    if (CutPassport(passport::TCut::LinkLost, status, LossMessage()))
        return;
    Finish(FEngine.LastLossCause() == TLinkLossCause::NoEcho ? ExitNoEcho : ExitNoAnswer, LossMessage());
}

// Only polling waits for the adapter to return; every other command ends with ExitPort. The port
// is closed, the engine told and the pause stopped before the wait begins.
void TCliSession::DeviceLost()
{
    if (FFinished)
        return;
    if (FOptions.Command != TCommand::Poll) {
        if (!CutPassport(passport::TCut::PortLost, ExitPort, Text(TMsg::PortLost).arg(FOptions.Port)))
            Finish(ExitPort, Text(TMsg::PortLost).arg(FOptions.Port));
        return;
    }
    // Unattended polling waits for the same adapter and goes on when it is back.
    FOwnPort->Close();
    FEngine.LineLost();
    FPause.stop();
    FErr(QStringLiteral("zorvex-cli: ") + Text(TMsg::AdapterWait).arg(FOwnPort->Port()));
    FWait->Begin();
}

// When LineBack returns false, a new status request is sent here to resume polling.
void TCliSession::Reopened(const QString& lost, const QString& name, qint64 goneMs)
{
    Q_UNUSED(lost);
    if (FFinished)
        return;
    FErr(QStringLiteral("zorvex-cli: ") + Text(TMsg::AdapterBack).arg(name, Seconds(goneMs)));
    try {
        if (!FEngine.LineBack())
            PollNext();
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

// Any engine or port exception ends the run with ExitPort, through the passport cut when settings
// are running.
void TCliSession::ReportError(const std::exception& error)
{
    const QString text = QString::fromUtf8(error.what());
    const QString message = Text(TMsg::PortError).arg(FOptions.Port, PortMessage(text));
    if (!CutPassport(passport::TCut::PortLost, ExitPort, message))
        Finish(ExitPort, message);
}

} // namespace cli
