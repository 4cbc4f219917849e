#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <exception>

class TPortOperations;

// Address of the polled device: three characters once a start succeeded.
extern QByteArray DeviceNumber;
// True while polling runs; nothing goes on the line while it is false.
extern bool PollActive;

// What the exchange measured of the current polling run.
struct TResponseTimes {
    int Count = 0;
    double LastMs = 0;
    double MinMs = 0;
    double MaxMs = 0;
    double SumMs = 0;
    double MeanMs() const { return Count ? SumMs / Count : 0; }
};

// Why a link was declared lost.
enum class TLinkLossCause { NoEcho, NoAnswer };
// The cause as a technician reads it, with what to check.
QString LossCauseText(TLinkLossCause cause);

// What a face says the engine's events mean to it.
class TExchangeFace {
public:
    virtual ~TExchangeFace() = default;
    virtual void LogLine(const QByteArray& text) = 0;
    virtual void UpdateCounters() = 0;
    // A complete frame, counted and logged.
    virtual void DeliverFrame(const QByteArray& frame) = 0;
    // The last of the timeouts in a row.
    virtual void DeclareLinkLost() = 0;
    // What a request sent when the line fell quiet raised: no handler of the
    // face is on the stack then to take it.
    virtual void ReportError(const std::exception& error) = 0;
};

enum class TExchangeTimer { Response, Quiet };

// Time and the engine's two timers. The faces run them on Qt's timers and
// route each expiry back to the engine; tests move a clock of their own.
class TExchangeClock {
public:
    virtual ~TExchangeClock() = default;
    virtual qint64 NowNs() const = 0;
    virtual void Start(TExchangeTimer timer, int ms) = 0;
    virtual void Stop(TExchangeTimer timer) = 0;
};

// The rules of the exchange, without a window: one request outstanding, the
// echo and RTS, frame assembly, the response timer with its resends, the
// counters, the lost link, the quiet line after an answer that came after a
// resend, and the resume after the adapter was gone.
class TExchangeEngine {
public:
    enum class TState {
        Idle,           // nothing outstanding
        AwaitingEcho,   // a request written, its echo not seen yet
        AwaitingAnswer, // the echo seen, the answer not
        Holding,        // the device may still answer an earlier send: the next request waits for a quiet line
        LineAway,       // the adapter is gone; nothing is sent until it is back
    };

    static constexpr int ResponseTimeoutMs = 300;
    // A device that answered after a resend may still answer the resend: the
    // line must stay quiet this long before the next request.
    static constexpr int QuietMs = ResponseTimeoutMs;
    // Noise without a CR must not grow the receive buffer without end.
    static constexpr int RxBufferLimit = 4096;

    TExchangeEngine(TExchangeFace& face, TPortOperations& line, TExchangeClock& clock);
    TExchangeEngine(const TExchangeEngine&) = delete;
    TExchangeEngine& operator=(const TExchangeEngine&) = delete;

    // Events.
    void SendRequest(const QByteArray& request);
    // Count characters wait on the line.
    void ReceiveChars(int Count);
    void ResponseTimeout();
    // The quiet timer expired; what the held request's send raises goes to the face.
    void QuietTimeout();
    // A new polling run: counters and measures from zero.
    void StartRun();
    // Polling stopped or another model chosen: a held request never goes out,
    // and a wait for the adapter ends. A hold goes on until the line is quiet.
    void StopRun();
    // The next request waits until the line has been quiet (a face that moves
    // on to another address while the last may still answer).
    void AwaitQuietLine();
    // The adapter vanished: no timeouts, no hold, nothing sent while it is away.
    void LineLost();
    // The adapter is back and open: the engine starts clean and the request
    // that was outstanding goes out again. False when there was none to send.
    bool LineBack();
    // Timeouts in a row that declare the link lost: 5 (four resends) unless a
    // face that asks many addresses once each sets fewer.
    void SetTimeoutLimit(int limit) { FTimeoutLimit = limit < 1 ? 1 : limit; }

    // What the faces show and tests check.
    TState State() const { return FState; }
    int RequestCount() const { return FRequestCount; }
    int ResponseCount() const { return FResponseCount; }
    int ErrorCount() const { return FErrorCount; }
    int RetryCount() const { return FRetryCount; }
    const QByteArray& LastRequest() const { return FLastRequest; }
    const QByteArray& RxBuffer() const { return FRxBuffer; }
    bool HoldingBack() const { return FState == TState::Holding; }
    int TimeoutLimit() const { return FTimeoutLimit; }
    const TResponseTimes& ResponseTimes() const { return FTimes; }
    TLinkLossCause LastLossCause() const { return FLossCause; }

private:
    bool FindFrameStart();
    bool TakeFrame(QByteArray& frame);
    bool FrameWaiting() const;
    // Takes one frame from the buffer if one is complete: counted, logged, delivered.
    void TakeOneFrame();
    void Measure(qsizetype frameSize);
    void Hold();
    void ArmResponseTimer();
    void StopResponseTimer();
    void Write(const QByteArray& request);

    TExchangeFace& FFace;
    TPortOperations& FLine;
    TExchangeClock& FClock;

    TState FState = TState::Idle;
    QByteArray FRxBuffer;
    QByteArray FLastRequest;
    QByteArray FHeldRequest;
    int FRetryCount = 0;
    int FRequestCount = 0;
    int FResponseCount = 0;
    int FErrorCount = 0;
    int FTimeoutLimit = 5;
    bool FFrameStarted = false;
    bool FResponseArmed = false;
    bool FEchoSeen = false;
    TLinkLossCause FLossCause = TLinkLossCause::NoAnswer;
    // Measuring: from the request's last character written to the answer's CR.
    qint64 FSentAtNs = -1;
    TResponseTimes FTimes;
    // Characters of the last answer to each request, its CR included: the
    // port is told how many to gather before it hands an answer over.
    QHash<QByteArray, int> FAnswerLengths;
};
