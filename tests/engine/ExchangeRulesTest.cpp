// The exchange rules alone: a scripted line, a clock moved by hand, and a face
// that does what a panel does (after every frame and every lost link it sends
// the waiting command, else the status request). No window, no event loop.
#include "engine/ExchangeEngine.h"
#include "support/FakePort.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace {

// Poll and Command are the two requests the face can send; they appear in the trace as ">P" and
// ">C". Answer is the frame the scripted device replies with.
const QByteArray Poll = "#1001T\r";
const QByteArray Command = "#1001S\r";
const QByteArray Answer = "~001T12\r";

using TState = TExchangeEngine::TState;

// A clock that moves only when RunTo moves it. Starting a timer records its due time as NowMs + ms
// and replaces any earlier due time. Stopping a timer clears it.
class TFakeClock final : public TExchangeClock {
public:
    qint64 NowNs() const override { return NowMs * 1000000; }
    void Start(TExchangeTimer timer, int ms) override { Due(timer) = NowMs + ms; }
    void Stop(TExchangeTimer timer) override { Due(timer).reset(); }
    // The response timer maps to Response; any other timer maps to Quiet.
    std::optional<qint64>& Due(TExchangeTimer timer) { return timer == TExchangeTimer::Response ? Response : Quiet; }

    qint64 NowMs = 0;
    std::optional<qint64> Response;
    std::optional<qint64> Quiet;
};

// What a row does at its time: characters arrive, a button, the adapter.
enum class TAct { Start, Stop, OtherModel, Command, Echo, In, Unread, Lost, Back, AwaitQuiet, End };

// AtMs is an absolute time. Text is used only by In and Unread.
struct TStep {
    qint64 AtMs;
    TAct Act;
    QByteArray Text = {};
};

class TFace final : public TExchangeFace {
public:
    TFace()
    {
        // The port reports only how many characters arrived; the engine then reads them itself.
        Line.OnRxChar = [this](QObject*, int count) { Engine.ReceiveChars(count); };
        Line.OnWrite = [this](const QByteArray& text) {
            Note(text == Poll ? ">P" : text == Command ? ">C" : ">" + text);
        };
    }
    // PollActive is cleared first, so SendNext sends nothing while the face is being destroyed.
    ~TFace() override { PollActive = false; }

    void LogLine(const QByteArray&) override {}
    void UpdateCounters() override {}
    void DeliverFrame(const QByteArray& frame) override
    {
        Note("<" + frame);
        // A frame is followed at once by the next send, as a panel does. The engine decides
        // whether that send goes now or is held.
        SendNext();
    }
    void DeclareLinkLost() override
    {
        Note("lost");
        // A lost link also triggers the next send, which is why "1500 lost" is followed by "1500
        // >P".
        SendNext();
    }
    void ReportError(const std::exception& error) override { Note(QString("error ") + error.what()); }

    void SendNext()
    {
        if (!PollActive)
            return;
        // A waiting command goes before the status request. std::exchange empties Pending, so the
        // command is sent once only.
        Engine.SendRequest(Pending.isEmpty() ? Poll : std::exchange(Pending, QByteArray()));
    }
    void Note(const QString& what) { Trace << QString::number(Clock.NowMs) + " " + what; }

    // Moves the clock to ms, firing the timers that fall due on the way.
    void RunTo(qint64 ms)
    {
        for (;;) {
            // Picks the timer that falls due first. On a tie the response timer fires before the
            // quiet timer. With only Quiet set, Quiet is picked.
            std::optional<qint64>& next =
                !Clock.Quiet || (Clock.Response && *Clock.Response <= *Clock.Quiet) ? Clock.Response : Clock.Quiet;
            if (!next || *next > ms)
                break;
            // The clock is set to the due time before firing, so the engine sees the moment at
            // which the timer fell due.
            Clock.NowMs = *next;
            const bool response = &next == &Clock.Response;
            // The due time is cleared before firing. If the handler restarts the same timer, the
            // new due time survives.
            next.reset();
            if (response)
                Engine.ResponseTimeout();
            else
                Engine.QuietTimeout();
        }
        // With no timer left before ms, the clock is set to ms.
        Clock.NowMs = ms;
    }

    void Do(const TStep& step)
    {
        RunTo(step.AtMs);
        switch (step.Act) {
        // The run starts in the engine before the first send, as the "Старт" button does.
        case TAct::Start:
            PollActive = true;
            Engine.StartRun();
            SendNext();
            break;
        case TAct::Stop:
        case TAct::OtherModel: // the engine sees both alike; the new panel sends nothing yet
            PollActive = false;
            Engine.StopRun();
            break;
        case TAct::Command:
            Pending = Command;
            break;
        // Echoes the last written bytes back, as a line that repeats what it is sent. Something
        // must have been written already.
        case TAct::Echo:
            Line.Receive(Line.Written.last());
            break;
        case TAct::In:
            Line.Receive(step.Text);
            break;
        // The characters sit in the port unreported, so the engine is not told they arrived.
        case TAct::Unread: // in the port, not yet handed over
            Line.Input += step.Text;
            break;
        // The line is closed before the engine hears of it.
        case TAct::Lost:
            Line.Open = false;
            Engine.LineLost();
            break;
        case TAct::Back:
            Line.Open = true;
            Engine.LineBack();
            break;
        case TAct::AwaitQuiet:
            Engine.AwaitQuietLine();
            break;
        case TAct::End:
            break;
        }
    }

    TFakeClock Clock;
    FakePort Line;
    TExchangeEngine Engine{*this, Line, Clock};
    QByteArray Pending;
    QStringList Trace;
};

// A scenario row: its steps, the expected trace, the three counters, and the engine state at the
// end.
struct TRow {
    const char* Case;
    std::vector<TStep> Steps;
    QStringList Trace;
    int Requests, Responses, Errors;
    TState End;
};

TEST(ExchangeRules, ScenariosGiveTheirWritesFramesCountersAndHolds)
{
    using A = TAct;
    // Timings seen in the traces: a timeout after 300 ms, and a 300 ms quiet wait after a late or
    // resent exchange. For example, with no echo at all: sends at 0, 300, 600, 900 and 1200, the
    // link lost at 1500 and a send then, and one more after the answer at 1520 gives 7 requests
    // and 5 errors.
    const TRow rows[] = {
        {"clean line: the next request at once",
         {{0, A::Start}, {5, A::Echo}, {20, A::In, Answer}, {25, A::End}},
         {"0 >P", "20 <~001T12", "20 >P"},
         2, 1, 0, TState::AwaitingEcho},
        {"dropped request: no echo, resent at the timeout; its answer is followed by a quiet line",
         {{0, A::Start}, {305, A::Echo}, {320, A::In, Answer}, {700, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "620 >P"},
         3, 1, 1, TState::AwaitingEcho},
        {"dropped answer",
         {{0, A::Start}, {5, A::Echo}, {305, A::Echo}, {320, A::In, Answer}, {700, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "620 >P"},
         3, 1, 1, TState::AwaitingEcho},
        {"late answer: both sends answered, the next after the quiet that follows the second",
         {{0, A::Start}, {5, A::Echo}, {305, A::Echo}, {320, A::In, Answer}, {460, A::In, Answer}, {800, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "460 <~001T12", "760 >P"},
         3, 2, 1, TState::AwaitingEcho},
        {"late, then the answer to the resend dropped",
         {{0, A::Start}, {5, A::Echo}, {305, A::Echo}, {460, A::In, Answer}, {800, A::End}},
         {"0 >P", "300 >P", "460 <~001T12", "760 >P"},
         3, 1, 1, TState::AwaitingEcho},
        {"two answers in one chunk after a resend: the second taken when the line falls quiet",
         {{0, A::Start}, {5, A::Echo}, {305, A::Echo}, {320, A::In, Answer + Answer}, {700, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "620 <~001T12", "620 >P"},
         3, 2, 1, TState::AwaitingEcho},
        {"duplicate answer on a clean turn: taken for the answer to what is outstanding",
         {{0, A::Start}, {5, A::Echo}, {20, A::In, Answer}, {24, A::In, Answer}, {30, A::End}},
         {"0 >P", "20 <~001T12", "20 >P", "24 <~001T12", "24 >P"},
         3, 2, 0, TState::AwaitingEcho},
        {"noise before and inside a frame: cut at CR as it stands",
         {{0, A::Start}, {5, A::In, "#1001T\r\x07z"}, {15, A::In, "~00\x1b"}, {20, A::In, "1T12\r"}, {25, A::End}},
         {"0 >P", "20 <~00\x1b" "1T12", "20 >P"},
         2, 1, 0, TState::AwaitingEcho},
        {"a frame split over three events: taken at its CR, the timer runs until then",
         {{0, A::Start}, {5, A::Echo}, {10, A::In, "~0"}, {12, A::In, "01T"}, {299, A::In, "12\r"}, {310, A::End}},
         {"0 >P", "299 <~001T12", "299 >P"},
         2, 1, 0, TState::AwaitingEcho},
        {"five timeouts: four resends, the link lost, and the device answers again",
         {{0, A::Start}, {1520, A::In, Answer}, {1600, A::End}},
         {"0 >P", "300 >P", "600 >P", "900 >P", "1200 >P", "1500 lost", "1500 >P", "1520 <~001T12", "1520 >P"},
         7, 1, 5, TState::AwaitingEcho},
        {"a command waits out the hold; after its answer the status request goes at once",
         {{0, A::Start}, {310, A::Command}, {320, A::In, Answer}, {625, A::Echo}, {640, A::In, Answer}, {650, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "620 >C", "640 <~001T12", "640 >P"},
         4, 2, 1, TState::AwaitingEcho},
        {"\"Стоп\" and \"Старт\" during a hold: the new run's first request waits for the quiet",
         {{0, A::Start}, {320, A::In, Answer}, {400, A::Stop}, {450, A::Start}, {700, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "620 >P"},
         1, 0, 0, TState::AwaitingEcho},
        {"another model during a hold: nothing goes out",
         {{0, A::Start}, {320, A::In, Answer}, {400, A::OtherModel}, {1000, A::End}},
         {"0 >P", "300 >P", "320 <~001T12"},
         2, 1, 1, TState::Idle},
        {"characters during a hold start the quiet again",
         {{0, A::Start}, {320, A::In, Answer}, {500, A::In, "\x05\x06"}, {900, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "800 >P"},
         3, 1, 1, TState::AwaitingEcho},
        {"characters in the port but not handed over keep the line from being quiet",
         {{0, A::Start}, {320, A::In, Answer}, {600, A::Unread, "~0"}, {700, A::In, "01T12\r"}, {1100, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "700 <~001T12", "1000 >P"},
         3, 2, 1, TState::AwaitingEcho},
        {"an answer when nothing was sent: the first request waits for the quiet",
         {{10, A::In, Answer}, {100, A::Start}, {400, A::End}},
         {"10 <~001T12", "310 >P"},
         1, 0, 0, TState::AwaitingEcho},
        {"the adapter gone: no timeouts while away, the request again when it is back",
         {{0, A::Start}, {100, A::Lost}, {2000, A::Back}, {2005, A::Echo}, {2020, A::In, Answer}, {2030, A::End}},
         {"0 >P", "2000 >P", "2020 <~001T12", "2020 >P"},
         3, 1, 0, TState::AwaitingEcho},
        {"the adapter gone during a hold: the held request goes when it is back",
         {{0, A::Start}, {310, A::Command}, {320, A::In, Answer}, {400, A::Lost}, {3000, A::Back}, {3100, A::End}},
         {"0 >P", "300 >P", "320 <~001T12", "3000 >C"},
         3, 1, 1, TState::AwaitingEcho},
        {"a face that moves on asks for a quiet line first",
         {{0, A::AwaitQuiet}, {100, A::Start}, {200, A::In, "\x01"}, {600, A::End}},
         {"500 >P"},
         1, 0, 0, TState::AwaitingEcho},
    };
    // Each row gets a new face, so the clock, port, counters and pending command start empty.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Case);
        TFace face;
        for (const TStep& step : row.Steps)
            face.Do(step);
        EXPECT_EQ(face.Trace, row.Trace);
        EXPECT_EQ(face.Engine.RequestCount(), row.Requests);
        EXPECT_EQ(face.Engine.ResponseCount(), row.Responses);
        EXPECT_EQ(face.Engine.ErrorCount(), row.Errors);
        EXPECT_EQ(face.Engine.State(), row.End);
    }
}

} // namespace
