#include "engine/ExchangeEngine.h"

#include "port/PortOperations.h"

#include <algorithm>
#include <utility>

QByteArray DeviceNumber;
bool PollActive = false;

QString LossCauseText(TLinkLossCause cause)
{
    return cause == TLinkLossCause::NoEcho
               ? QStringLiteral("нет эха от адаптера (проверьте порт, адаптер, проводку)")
               : QStringLiteral("нет ответа от устройства (проверьте адрес, питание, шину)");
}

TExchangeEngine::TExchangeEngine(TExchangeFace& face, TPortOperations& line, TExchangeClock& clock)
    : FFace(face), FLine(line), FClock(clock)
{
}

void TExchangeEngine::SendRequest(const QByteArray& request)
{
    if (!PollActive || FState == TState::LineAway || !FLine.Connected())
        return;
    if (FState == TState::Holding) {
        // The first held is kept, so a command is not displaced by the poll
        // that a second answer asks for.
        if (FHeldRequest.isEmpty())
            FHeldRequest = request;
        return;
    }
    Write(request);
}

void TExchangeEngine::Write(const QByteArray& request)
{
    FFrameStarted = false;
    FFace.LogLine(request); // a failing log line leaves nothing remembered, armed or written
    FState = TState::AwaitingEcho;
    FEchoSeen = false;
    FLastRequest = request;
    FLine.SetRTS(false);
    // The echo is the request itself: handed over whole, at its last character.
    FLine.SetRxGrouping(static_cast<int>(request.size()));
    // An armed timer keeps running: a timer left over from before "Стоп" is
    // not restarted by the next start.
    if (!FResponseArmed)
        ArmResponseTimer();
    FLine.WriteStr(request);
    FSentAtNs = FClock.NowNs();
    ++FRequestCount;
    FFace.UpdateCounters();
}

void TExchangeEngine::ReceiveChars(int Count)
{
    QByteArray chunk;
    FLine.ReadStr(chunk, Count);
    if (chunk.contains('#') && FState == TState::AwaitingEcho) {
        FState = TState::AwaitingAnswer;
        FEchoSeen = true;
    }
    if (FState != TState::AwaitingEcho && chunk.contains('\r')) {
        FLine.SetRTS(true);
        // Nothing is due before the answer's end: it may come as one piece,
        // as long as the last answer to this request was.
        if (FState == TState::AwaitingAnswer)
            FLine.SetRxGrouping(FAnswerLengths.value(FLastRequest, 0));
    }
    if (FState == TState::Holding) // the line is not quiet yet
        FClock.Start(TExchangeTimer::Quiet, QuietMs);
    FRxBuffer.append(chunk);
    if (FRxBuffer.size() > RxBufferLimit) {
        // Keep the newest text; the frame begun, if any, is lost with the rest.
        FRxBuffer.remove(0, FRxBuffer.size() - RxBufferLimit);
        FFrameStarted = false;
    }
    TakeOneFrame();
}

void TExchangeEngine::TakeOneFrame()
{
    if (!FFrameStarted) {
        if (!FindFrameStart())
            return;
        FFrameStarted = true;
    }
    QByteArray frame;
    if (!TakeFrame(frame))
        return;
    StopResponseTimer();
    switch (FState) {
    case TState::AwaitingEcho:
    case TState::AwaitingAnswer:
        Measure(frame.size());
        // After a resend the device may be answering the earlier send late,
        // with its answer to the resend still to come.
        if (FRetryCount > 0)
            Hold();
        else
            FState = TState::Idle;
        break;
    case TState::Idle: // an answer to nothing sent: the device talks on its own
        Hold();
        break;
    case TState::Holding:
    case TState::LineAway:
        break;
    }
    ++FResponseCount;
    FFace.UpdateCounters();
    FRetryCount = 0;
    FFace.LogLine(frame);
    FFace.DeliverFrame(frame);
    FFrameStarted = false;
}

void TExchangeEngine::Measure(qsizetype frameSize)
{
    if (FSentAtNs < 0)
        return;
    const double ms = static_cast<double>(FClock.NowNs() - FSentAtNs) / 1e6;
    FTimes.LastMs = ms;
    FTimes.MinMs = FTimes.Count ? std::min(FTimes.MinMs, ms) : ms;
    FTimes.MaxMs = std::max(FTimes.MaxMs, ms);
    FTimes.SumMs += ms;
    ++FTimes.Count;
    // Polls repeat a handful of requests; a flood of distinct commands must
    // not grow the table without end.
    if (FAnswerLengths.size() >= 64)
        FAnswerLengths.clear();
    FAnswerLengths.insert(FLastRequest, static_cast<int>(frameSize) + 1);
}

void TExchangeEngine::Hold()
{
    FState = TState::Holding;
    FClock.Start(TExchangeTimer::Quiet, QuietMs);
    // Every arrival counts now: a character held back by grouping would let
    // the quiet end while an answer is on the line.
    FLine.SetRxGrouping(-1);
}

void TExchangeEngine::QuietTimeout()
{
    if (FState != TState::Holding)
        return;
    // Characters already in, not yet handed over: the line is not quiet.
    if (FLine.UnreadCount() > 0) {
        FClock.Start(TExchangeTimer::Quiet, QuietMs);
        return;
    }
    try {
        // Answers that came in one piece with an earlier one are in already:
        // taken now, or the next request's echo would bring one of them as
        // its answer.
        while (FrameWaiting())
            TakeOneFrame();
        FState = TState::Idle;
        const QByteArray held = std::exchange(FHeldRequest, QByteArray());
        if (!held.isEmpty())
            SendRequest(held);
    } catch (const std::exception& error) {
        FFace.ReportError(error);
    }
}

void TExchangeEngine::ResponseTimeout()
{
    StopResponseTimer();
    ++FErrorCount;
    ++FRetryCount;
    if (FState == TState::AwaitingEcho || FState == TState::AwaitingAnswer)
        FState = TState::Idle;
    if (FRetryCount < FTimeoutLimit) {
        SendRequest(FLastRequest);
        return;
    }
    FRetryCount = 0;
    FLossCause = FEchoSeen ? TLinkLossCause::NoAnswer : TLinkLossCause::NoEcho;
    FFace.DeclareLinkLost();
}

void TExchangeEngine::StartRun()
{
    FRequestCount = FResponseCount = FErrorCount = 0;
    FTimes = {};
}

void TExchangeEngine::StopRun()
{
    FHeldRequest.clear();
    if (FState == TState::LineAway) // the wait for the adapter ends with the run
        FState = TState::Idle;
}

void TExchangeEngine::AwaitQuietLine()
{
    if (FState == TState::Idle || FState == TState::Holding)
        Hold();
}

void TExchangeEngine::LineLost()
{
    StopResponseTimer();
    FClock.Stop(TExchangeTimer::Quiet);
    // The request to go out when the line is back: the one held, else the one
    // that was on the line.
    if (FHeldRequest.isEmpty())
        FHeldRequest = FLastRequest;
    FState = TState::LineAway;
}

bool TExchangeEngine::LineBack()
{
    // What came before the loss is no part of an answer.
    FRxBuffer.clear();
    FFrameStarted = false;
    FRetryCount = 0;
    FState = TState::Idle;
    const QByteArray resume = std::exchange(FHeldRequest, QByteArray());
    if (!PollActive || resume.isEmpty())
        return false;
    SendRequest(resume);
    return true;
}

void TExchangeEngine::ArmResponseTimer()
{
    FResponseArmed = true;
    FClock.Start(TExchangeTimer::Response, ResponseTimeoutMs);
}

void TExchangeEngine::StopResponseTimer()
{
    FResponseArmed = false;
    FClock.Stop(TExchangeTimer::Response);
}

bool TExchangeEngine::FindFrameStart()
{
    const qsizetype start = FRxBuffer.indexOf('~');
    if (start < 0) {
        FRxBuffer.clear();
        return false;
    }
    FRxBuffer.remove(0, start);
    return true;
}

bool TExchangeEngine::TakeFrame(QByteArray& frame)
{
    const qsizetype end = FRxBuffer.indexOf('\r');
    if (end < 0)
        return false;
    frame = FRxBuffer.left(end);
    FRxBuffer.remove(0, end + 1);
    return true;
}

bool TExchangeEngine::FrameWaiting() const
{
    const qsizetype start = FRxBuffer.indexOf('~');
    return start >= 0 && FRxBuffer.indexOf('\r', start) >= 0;
}
