/*
 * Throws random line noise at the form's exchange engine through FakePort, split into random
 * chunks, and checks that the frames the recording panel receives match ReferenceFrames over the
 * same full stream. The noise is weighted toward frame starts, CRs and echo marks. The tests also
 * cover timer ticks between chunks, the receive buffer staying within RxBufferLimit, and a good
 * frame still getting through after very long runs without a CR. Deliver records every byte it
 * feeds, including the trailing 'x' characters, so the reference sees exactly what the engine saw.
 */
#include "app/Unit1.h"
#include "support/FakePort.h"
#include "support/RecordingPanel.h"
#include "support/ReferenceFrames.h"
#include "ui/ComboBox.h"
#include "ui/MaskEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <random>

namespace {

// Line text rich in what the engine looks for: frame starts, CRs, echo marks.
QByteArray LineNoise(std::mt19937& rng, int size)
{
    static const QByteArray kPicks = "~~~\r\r\r##0123456789ABCDEFT-\n x";
    QByteArray text;
    text.reserve(size);
    for (int i = 0; i < size; ++i) {
        // About one pick in four is any byte from 0 to 255, so control and high bytes also occur.
        if (rng() % 4 == 0)
            text.append(char(rng() % 256));
        else
            text.append(kPicks.at(rng() % kPicks.size()));
    }
    return text;
}

QByteArrayList RandomChunks(std::mt19937& rng, const QByteArray& stream)
{
    QByteArrayList chunks;
    // Each round draws a largest chunk width from 1 to 40; the last chunk may be shorter, since
    // mid stops at the end of the stream.
    const int widest = 1 + int(rng() % 40);
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = 1 + qsizetype(rng() % widest);
        chunks.append(stream.mid(at, n));
        at += n;
    }
    return chunks;
}

class EngineRobustness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReadyToPollWithRecordingPanel(form);
        form.Button1->click();
    }
    void TearDown() override
    {
        // Resets the shared globals, so the next test does not start with polling active or a
        // leftover device list.
        PollActive = false;
        DeviceNumber.clear();
    }
    RecordingPanel& Panel() { return *static_cast<RecordingPanel*>(form.CurrentPanel()); }
    // Starts over with nothing received: a CR ends whatever frame was begun
    // and a character without "~" empties the buffer.
    void Restart()
    {
        port.Receive("\r");
        port.Receive("x");
        ASSERT_TRUE(form.Engine().RxBuffer().isEmpty());
        // Counts responses from here on, so the first test can compare only what this round
        // produced.
        Responses = form.Engine().ResponseCount();
        Panel().Frames.clear();
    }
    // Delivers the chunks, then lets frames still waiting in the buffer out,
    // one per further event; returns the whole stream the line carried.
    QByteArray Deliver(const QByteArrayList& chunks, std::mt19937* timeouts = nullptr)
    {
        QByteArray stream;
        for (const QByteArray& chunk : chunks) {
            // When a generator is passed in, about one chunk in five is preceded by a timer tick,
            // so timeouts and resends fall between pieces of a frame.
            if (timeouts && (*timeouts)() % 5 == 0)
                form.Timer1Timer();
            stream += chunk;
            port.Receive(chunk);
            EXPECT_LE(form.Engine().RxBuffer().size(), TExchangeEngine::RxBufferLimit);
        }
        // Each extra 'x' can release one buffered frame, and feeding stops at the first 'x' that
        // adds none.
        for (;;) {
            const qsizetype before = Panel().Frames.size();
            stream += 'x';
            port.Receive("x");
            if (Panel().Frames.size() == before)
                break;
        }
        return stream;
    }

    FakePort port;
    TForm1 form{&port};
    int Responses = 0;
};

TEST_F(EngineRobustness, FramesAreTheStreamsWhateverTheChunks)
{
    std::mt19937 rng(20261209);
    for (int round = 0; round < 250; ++round) {
        Restart();
        const QByteArray text = LineNoise(rng, 1 + int(rng() % 300));
        // One round in ten delivers the text as a single chunk, which also covers the whole-stream
        // case.
        const QByteArrayList chunks = round % 10 == 0 ? QByteArrayList{text} : RandomChunks(rng, text);
        const QByteArray stream = Deliver(chunks);
        ASSERT_EQ(Panel().Frames, ReferenceFrames(stream)) << "round " << round << ": " << text.toHex().constData();
        ASSERT_EQ(form.Engine().ResponseCount() - Responses, Panel().Frames.size());
    }
}

TEST_F(EngineRobustness, TimeoutsAndResendsBetweenChunksCutNoFrameDifferently)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 120; ++round) {
        Restart();
        const QByteArray text = LineNoise(rng, 1 + int(rng() % 200));
        const QByteArray stream = Deliver(RandomChunks(rng, text), &rng);
        ASSERT_EQ(Panel().Frames, ReferenceFrames(stream)) << "round " << round << ": " << text.toHex().constData();
    }
    EXPECT_GT(Panel().Losses, 0); // the timeouts did reach a lost link
}

TEST_F(EngineRobustness, EndlessTextStaysBoundedAndTheNextGoodFrameGetsThrough)
{
    std::mt19937 rng(77);
    const QByteArray good = MakeFrame("~001T0001000200030004000500060");
    for (int round = 0; round < 6; ++round) {
        Restart();
        // Long runs without CR, the odd "~", now and then a CR.
        QByteArray text;
        while (text.size() < 20000) {
            const int r = int(rng() % 1000);
            // About 0.5% of the characters are CRs and 2.5% are '~', leaving long runs that
            // overflow the buffer.
            text.append(r < 5 ? '\r' : r < 30 ? '~' : char('A' + r % 26));
        }
        Deliver(RandomChunks(rng, text) << "\r" << good);
        for (const QByteArray& frame : Panel().Frames) {
            ASSERT_TRUE(frame.startsWith('~'));
            ASSERT_FALSE(frame.contains('\r'));
            ASSERT_LE(frame.size(), TExchangeEngine::RxBufferLimit);
        }
        ASSERT_FALSE(Panel().Frames.isEmpty());
        // MakeFrame's output ends with one byte that never appears in the recorded frame, hence
        // chopped(1).
        EXPECT_EQ(Panel().Frames.last(), good.chopped(1));
    }
}

TEST_F(EngineRobustness, OneHugeChunkKeepsOnlyTheNewestText)
{
    const QByteArray good = MakeFrame("~001T0001000200030004000500060");
    // A single receive far larger than the limit must still leave the buffer bounded and keep the
    // frame after the last CR.
    port.Receive(QByteArray(100000, '~') + "\r" + good);
    EXPECT_LE(form.Engine().RxBuffer().size(), TExchangeEngine::RxBufferLimit);
    port.Receive("x");
    ASSERT_FALSE(Panel().Frames.isEmpty());
    EXPECT_EQ(Panel().Frames.last(), good.chopped(1));
}

} // namespace
