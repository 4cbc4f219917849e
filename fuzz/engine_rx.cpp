// Frame assembly of the exchange engine: arbitrary line text in arbitrary
// chunks, response timeouts and ends of a quiet line between them.
#include "FuzzSupport.h"
#include "engine/ExchangeEngine.h"
#include "support/FakePort.h"
#include "support/ReferenceFrames.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// A face that polls again after every frame and every lost link, on a clock
// that never moves: the quiet after a resend is ended by hand.
class TRecordingFace final : public TExchangeFace, public TExchangeClock {
public:
    FakePort Port;
    TExchangeEngine Engine{*this, Port, *this};
    QByteArrayList Frames;
    int Losses = 0;
    void Poll() { Engine.SendRequest("#1001T3C\r"); }

    void LogLine(const QByteArray&) override {}
    void UpdateCounters() override {}
    void DeliverFrame(const QByteArray& frame) override
    {
        Frames.append(frame);
        Poll();
    }
    void DeclareLinkLost() override
    {
        ++Losses;
        Poll();
    }
    void ReportError(const std::exception&) override { FUZZ_CHECK(false); }
    qint64 NowNs() const override { return 0; }
    void Start(TExchangeTimer, int) override {}
    void Stop(TExchangeTimer) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitFuzzCoreApplication();
    PollActive = true;
    DeviceNumber = "001";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Each input starts on a fresh engine, as a run starts on a fresh line.
    TRecordingFace e;
    e.Port.OnRxChar = [&e](QObject*, int count) { e.Engine.ReceiveChars(count); };
    e.Poll();

    QByteArray stream;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 15)) {
        case 0:
            e.Engine.ResponseTimeout();
            continue;
        case 1:
            e.Engine.QuietTimeout();
            continue;
        default:
            break;
        }
        const std::string chunk = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 300));
        const QByteArray bytes(chunk.data(), qsizetype(chunk.size()));
        stream += bytes;
        e.Port.Receive(bytes);
        FUZZ_CHECK(e.Engine.RxBuffer().size() <= TExchangeEngine::RxBufferLimit);
        FUZZ_CHECK(e.Port.Input.isEmpty());
    }
    // Frames still waiting in the buffer come out one per further event.
    for (;;) {
        const qsizetype before = e.Frames.size();
        stream += 'x';
        e.Port.Receive("x");
        if (e.Frames.size() == before)
            break;
    }
    FUZZ_CHECK(e.Engine.ResponseCount() == e.Frames.size());
    for (const QByteArray& frame : e.Frames)
        FUZZ_CHECK(frame.startsWith('~') && !frame.contains('\r') && frame.size() <= TExchangeEngine::RxBufferLimit);
    // Below the limit nothing is ever cut away, so the frames are exactly the stream's.
    if (stream.size() <= TExchangeEngine::RxBufferLimit)
        FUZZ_CHECK(e.Frames == ReferenceFrames(stream));
    // One request at most between two answers or timeouts: never a burst.
    FUZZ_CHECK(e.Port.Written.size() <= e.Frames.size() + 1 + e.Engine.ErrorCount());
    return 0;
}
