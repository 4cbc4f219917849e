// The trend window's plot: drawn in steps as answers come, it shows what it
// would drawn at once; its axes, the mouse and the keys, and what it saves.
#include "app/TrendWindow.h"
#include "support/Frames.h"
#include "support/ImageDifference.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using devices::TDeviceKind;

const QDateTime T0(QDate(2026, 3, 14), QTime(10, 0, 0));
qint64 Ms(qint64 offset) { return T0.toMSecsSinceEpoch() + offset; }

// The Сельта at 001 at answer i: both counts climb and fall back every few seconds.
std::vector<devices::TValue> Answer(int i)
{
    const QByteArray body = "~001T0160" + QByteArray::number(400 + i % 50).rightJustified(3, '0') + "1100" +
                            QByteArray::number(480 + i % 20 * 3).rightJustified(3, '0') + "NN";
    return *devices::DecodeValues(TDeviceKind::Selta, devices::TItem::Status, WithSum(body));
}

// 150 s of answers every periodMs: none of the values from 20 to 21 s, the
// link lost from 40 to 45 s, polling stopped from 60 to 75 s.
void Feed(TTrendWindow& window, int periodMs, const std::function<void(int)>& afterAnswer)
{
    bool lost = false;
    for (int i = 0, t = 0; t < 150'000; ++i, t += periodMs) {
        if (t >= 40'000 && t < 45'000) {
            if (!lost)
                window.LinkLost(QDateTime::fromMSecsSinceEpoch(Ms(t)));
            lost = true;
            continue;
        }
        if (t >= 60'000 && t < 75'000)
            continue;
        std::vector<devices::TValue> values = Answer(i);
        if (t >= 20'000 && t < 21'000)
            values.assign(values.size(), devices::TValue());
        window.Add(QDateTime::fromMSecsSinceEpoch(Ms(t)), values);
        afterAnswer(i);
    }
}

std::unique_ptr<TTrendWindow> Shown()
{
    auto window = std::make_unique<TTrendWindow>(TDeviceKind::Selta, "001");
    window->resize(900, 560);
    window->show();
    return window;
}

// Drawn after every few answers, the lines and the picture are those of a
// window drawn once at the end: the picture moved along by whole columns and
// only the newest ones drawn again must not leave a trace of what they were.
TEST(TrendPlotTest, DrawnInStepsItShowsWhatItWouldDrawnAtOnce)
{
    struct Row {
        const char* Name;
        int SpanIndex;
        int PeriodMs;
        int DrawEvery;
    };
    const Row rows[] = {
        {"1 min, answers every 100 ms, drawn after each", 0, 100, 1},
        {"1 min, drawn after every 7th", 0, 100, 7},
        {"1 min, an answer every 700 ms: columns between answers stay empty", 0, 700, 1},
        {"5 min, drawn after every 3rd", 1, 100, 3},
        {"everything, the columns twice as long each time it fills", 4, 100, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto stepped = Shown();
        const auto atOnce = Shown();
        stepped->SetSpan(TTrendWindow::Spans()[row.SpanIndex]);
        atOnce->SetSpan(TTrendWindow::Spans()[row.SpanIndex]);
        Feed(*stepped, row.PeriodMs, [&](int i) {
            if (i % row.DrawEvery == 0) {
                stepped->Refresh();
                stepped->Plot->grab();
            }
        });
        Feed(*atOnce, row.PeriodMs, [](int) {});
        stepped->Refresh();
        atOnce->Refresh();

        ASSERT_EQ(stepped->Plot->Lines().size(), atOnce->Plot->Lines().size());
        for (std::size_t l = 0; l < atOnce->Plot->Lines().size(); ++l) {
            const TTrendPlot::TLine& a = stepped->Plot->Lines()[l];
            const TTrendPlot::TLine& b = atOnce->Plot->Lines()[l];
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.Segments, b.Segments) << b.Name.toStdString();
        }
        EXPECT_EQ(stepped->FromMs(), atOnce->FromMs());
        EXPECT_EQ(stepped->Plot->Axes(), atOnce->Plot->Axes());
        EXPECT_EQ(LargestDifference(stepped->Plot->grab().toImage(), atOnce->Plot->grab().toImage()), 0);
    }
}

// An axis over the values shown: round steps, the values inside.
TEST(TrendPlotTest, AnAxisGoesFromRoundStepToRoundStep)
{
    struct Row {
        double Low, High;
        double Min, Max, Step;
    };
    const Row rows[] = {
        {0.8, 1.0, 0.8, 1.0, 0.05},   {2.41, 3.19, 2.4, 3.2, 0.2}, {-3, 7, -4, 8, 2},
        {51, 51, 50.5, 51.5, 0.2},    {0, 1e6, 0, 1e6, 2e5},       {0.0012, 0.0013, 0.0012, 0.0013, 0.00002},
        {-0.5, -0.1, -0.5, -0.1, 0.1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Low << ".." << row.High);
        const TTrendPlot::TAxis axis = TTrendPlot::NiceAxis("МПа", row.Low, row.High);
        EXPECT_EQ(axis.Title, "МПа");
        EXPECT_NEAR(axis.Min, row.Min, row.Step * 1e-9);
        EXPECT_NEAR(axis.Max, row.Max, row.Step * 1e-9);
        EXPECT_NEAR(axis.Step, row.Step, row.Step * 1e-9);
    }
}

// The time axis is labelled at round times of the local clock, as many as fit.
TEST(TrendPlotTest, TheTimeAxisIsLabelledAtRoundTimes)
{
    struct Row {
        qint64 From, To;
        const char* Format;
        QStringList Labels;
    };
    const Row rows[] = {
        {Ms(-1500), Ms(58'500), "HH:mm:ss", {"10:00:00", "10:00:10", "10:00:20", "10:00:30", "10:00:40", "10:00:50"}},
        {Ms(0), Ms(300'000), "HH:mm:ss", {"10:00:00", "10:01:00", "10:02:00", "10:03:00", "10:04:00", "10:05:00"}},
        {Ms(0),
         Ms(7'000),
         "HH:mm:ss",
         {"10:00:00", "10:00:01", "10:00:02", "10:00:03", "10:00:04", "10:00:05", "10:00:06", "10:00:07"}},
        {Ms(-3'600'000), Ms(86'400'000), "dd.MM HH:mm", {"14.03 12:00", "14.03 18:00", "15.03 00:00", "15.03 06:00"}},
    };
    TTrendPlot plot;
    plot.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    plot.resize(700, 400);
    plot.show();
    for (const Row& row : rows) {
        plot.SetAxes(row.From, row.To, row.Format, {});
        EXPECT_EQ(plot.TimeLabels(), row.Labels) << plot.TimeLabels().join(' ').toStdString();
    }
}

// The mouse and the keys move the time axis; the cursor reads out the values.
TEST(TrendPlotTest, TheMouseAndTheKeysZoomPanAndReadOut)
{
    const auto window = Shown();
    Feed(*window, 100, [](int) {});
    window->ShowRange(Ms(0), Ms(20'000));
    TTrendPlot& plot = *window->Plot;
    const auto x = [&](qint64 ms) { return plot.XAt(Ms(ms)); };
    const auto wheel = [&](double at, int notches) {
        QWheelEvent event(QPointF(at, 100), plot.mapToGlobal(QPointF(at, 100)), {}, QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &event);
    };
    const auto mouse = [&](QEvent::Type type, double at, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(at, 100), plot.mapToGlobal(QPointF(at, 100)), button, Qt::MouseButtons(button),
                          {});
        QCoreApplication::sendEvent(&plot, &event);
    };
    const auto key = [&](int k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    };
    // 1 px of 20 s on a plot some 400 px wide is about 50 ms.
    const qint64 pixel = 100;
    struct Row {
        const char* Name;
        std::function<void()> Act;
        qint64 From, To; // ms after T0
    };
    const Row rows[] = {
        {"a notch of the wheel at 10 s zooms in there", [&] { wheel(x(10'000), 1); }, 2'000, 18'000},
        {"a notch back zooms out", [&] { wheel(x(10'000), -1); }, 0, 20'000},
        {"dragging to the right shows earlier times",
         [&] {
             const double from = x(10'000), to = x(15'000);
             mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
             mouse(QEvent::MouseMove, to, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
         },
         -5'000, 15'000},
        {"+ zooms in about the middle", [&] { key(Qt::Key_Plus); }, 0, 10'000},
        {"the right arrow moves on by a quarter", [&] { key(Qt::Key_Right); }, 2'500, 12'500},
        {"- zooms out", [&] { key(Qt::Key_Minus); }, -2'500, 17'500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Act();
        EXPECT_FALSE(window->Live());
        EXPECT_NEAR(window->FromMs(), Ms(row.From), pixel);
        EXPECT_NEAR(window->ToMs(), Ms(row.To), pixel);
    }

    window->ShowRange(Ms(0), Ms(60'000));
    mouse(QEvent::MouseMove, x(5'000), Qt::NoButton);
    EXPECT_TRUE(window->ReadOutLabel->text().startsWith("10:00:0")) << window->ReadOutLabel->text().toStdString();
    EXPECT_TRUE(window->ReadOutLabel->text().contains("Ток 1 ")) << window->ReadOutLabel->text().toStdString();
    mouse(QEvent::MouseMove, x(42'000), Qt::NoButton);
    EXPECT_TRUE(window->ReadOutLabel->text().endsWith(": нет связи")) << window->ReadOutLabel->text().toStdString();
    mouse(QEvent::MouseButtonDblClick, x(5'000), Qt::LeftButton);
    EXPECT_TRUE(window->Live());
    EXPECT_EQ(window->ToMs() - window->FromMs() >= 5 * 60'000, true) << "following again over its span";
}

// What is saved is the shown span: the plot as a picture, every answer in it as rows.
TEST(TrendPlotTest, TheShownSpanIsSavedAsPictureAndRows)
{
    const auto window = Shown();
    for (int i = 0; i < 4; ++i)
        window->Add(QDateTime::fromMSecsSinceEpoch(Ms(i * 100)), Answer(i));
    window->ShowRange(Ms(100), Ms(1'300));
    for (QCheckBox* box : window->CheckBoxes)
        box->setChecked(box->text() == "Ток 1, мА" || box->text() == "Уровень 2, м");
    QTemporaryDir dir;

    ASSERT_TRUE(window->ExportCsv(dir.filePath("тренд.csv")));
    QFile csv(dir.filePath("тренд.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().toStdString(), "\xEF\xBB\xBFВремя;Ток 1, мА;Уровень 2, м\r\n"
                                           "14.03.2026 10:00:00,100;2,50625;51,48\r\n"
                                           "14.03.2026 10:00:00,200;2,51250;51,96\r\n"
                                           "14.03.2026 10:00:00,300;2,51875;52,44\r\n");

    ASSERT_TRUE(window->ExportPng(dir.filePath("тренд.png")));
    const QImage png(dir.filePath("тренд.png"));
    EXPECT_EQ(png.size(), window->Plot->size());
    EXPECT_EQ(LargestDifference(png.convertToFormat(QImage::Format_RGB32),
                                window->Plot->grab().toImage().convertToFormat(QImage::Format_RGB32)),
              0);

    // A folder that is not there: no file, and the window says it failed.
    EXPECT_FALSE(window->ExportCsv(dir.filePath("нет/тренд.csv")));
    EXPECT_FALSE(window->ExportPng(dir.filePath("нет/тренд.png")));
    EXPECT_FALSE(QDir(dir.filePath("нет")).exists());
}

} // namespace
