// The trend window and the value log as the main window feeds them.
#include "app/TrendWindow.h"
#include "app/ServiceTools.h"
#include "app/Unit1.h"
#include "devices/ValueLog.h"
#include "support/FakePort.h"
#include "support/Frames.h"
#include "support/MessageRecorder.h"
#include "support/RecordingPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using devices::TDeviceKind;

const QDateTime T0(QDate(2026, 3, 14), QTime(10, 0, 0));
qint64 Ms(int offset) { return T0.toMSecsSinceEpoch() + offset; }

// A status answer of the Сельта at address 001: channel 1 a 0-5 mA sensor of
// 1.60 MPa at count c1, channel 2 a 4-20 mA one of 1.00 MPa at count c2.
QByteArray Selta(int c1, int c2, const char* sealed = "NN")
{
    return WithSum("~001T0160" + QByteArray::number(c1).rightJustified(3, '0') + "1100" +
                   QByteArray::number(c2).rightJustified(3, '0') + sealed);
}

// The line of one series, by the name the plot gives it.
const TTrendPlot::TLine* LineOf(const TTrendPlot& plot, const QString& name)
{
    for (const TTrendPlot::TLine& line : plot.Lines())
        if (line.Name == name)
            return &line;
    return nullptr;
}

class TrendWindowTest : public ::testing::Test {
protected:
    void Feed(TTrendWindow& window, int offset, const QByteArray& frame)
    {
        const auto values = devices::DecodeValues(TDeviceKind::Selta, devices::TItem::Status, frame);
        ASSERT_TRUE(values);
        window.Add(QDateTime::fromMSecsSinceEpoch(Ms(offset)), *values);
    }
};

// A recorded sequence: answers every 100 ms, the link lost after the tenth,
// answers again from 5 s. The plot's lines carry the values with their
// captions and units, on an axis per unit, broken where the link was lost.
TEST_F(TrendWindowTest, ARecordedSequenceShowsItsSeriesUnitsAndGap)
{
    TTrendWindow window(TDeviceKind::Selta, "001");
    EXPECT_EQ(window.windowTitle(), "Тренды — Сельта 001");
    for (int i = 0; i < 10; ++i)
        Feed(window, i * 100, Selta(400 + i, 480));
    window.LinkLost(QDateTime::fromMSecsSinceEpoch(Ms(2500)));
    for (int i = 0; i < 5; ++i)
        Feed(window, 5000 + i * 100, Selta(500, 480 + i));
    window.ShowRange(Ms(0), Ms(6000));

    struct Row {
        QString Name;
        QString Axis;
        QPointF First, BeforeGap, AfterGap, Last;
    };
    // 160 counts a mA on a 0-5 mA sensor, 40 on a 4-20 mA one.
    const Row rows[] = {
        {"Ток 1, мА",
         "мА",
         {double(Ms(0)), 2.5},
         {double(Ms(900)), 2.55625},
         {double(Ms(5000)), 3.125},
         {double(Ms(5400)), 3.125}},
        {"Ток 2, мА",
         "мА",
         {double(Ms(0)), 12},
         {double(Ms(900)), 12},
         {double(Ms(5000)), 12},
         {double(Ms(5400)), 12.1}},
        {"Предел 1, МПа",
         "МПа",
         {double(Ms(0)), 1.6},
         {double(Ms(900)), 1.6},
         {double(Ms(5000)), 1.6},
         {double(Ms(5400)), 1.6}},
        // A fifth of the limit a mA on the 0-5 mA sensor.
        {"Давление в мегапаскалях 1, МПа",
         "МПа",
         {double(Ms(0)), 0.8},
         {double(Ms(900)), 0.818},
         {double(Ms(5000)), 1.0},
         {double(Ms(5400)), 1.0}},
        // (12 - 4) / 16 of 1.00 MPa, 102 m a MPa.
        {"Уровень 2, м",
         "м",
         {double(Ms(0)), 51},
         {double(Ms(900)), 51},
         {double(Ms(5000)), 51},
         {double(Ms(5400)), 51.64}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name.toStdString());
        const TTrendPlot::TLine* line = LineOf(*window.Plot, row.Name);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->Segments.size(), 2u) << "one stretch a side of the gap";
        EXPECT_EQ(window.Plot->Axes()[line->Axis].Title, row.Axis);
        EXPECT_EQ(line->Segments[0].front(), row.First);
        EXPECT_EQ(line->Segments[0].back(), row.BeforeGap);
        EXPECT_EQ(line->Segments[1].front(), row.AfterGap);
        EXPECT_EQ(line->Segments[1].back(), row.Last);
    }
    // Eight series with a unit shown, on three axes; counts (no unit) left unticked.
    int ticked = 0;
    for (QCheckBox* box : window.CheckBoxes)
        ticked += box->isChecked();
    EXPECT_EQ(ticked, 8);
    EXPECT_EQ(window.Plot->Axes().size(), 3u);
    // The lost link is drawn from the last answer before it to the first after it.
    EXPECT_EQ(window.MarkedGaps(), (std::vector<std::pair<qint64, qint64>>{{Ms(900), Ms(5000)}}));

    // The cursor reads the time and every shown value; in the gap it says so.
    window.SetCursorMs(Ms(250));
    EXPECT_TRUE(window.ReadOut().startsWith("10:00:00,250: Предел 1 1,60 МПа; Ток 1 2,51250 мА;"))
        << window.ReadOut().toStdString();
    window.SetCursorMs(Ms(3000));
    EXPECT_EQ(window.ReadOut(), "10:00:03,000: нет связи");

    // A series unticked leaves the plot, and its axis with it when it was alone there.
    for (QCheckBox* box : window.CheckBoxes)
        if (box->text().startsWith("Уровень"))
            box->setChecked(false);
    EXPECT_EQ(LineOf(*window.Plot, "Уровень 1, м"), nullptr);
    EXPECT_EQ(window.Plot->Axes().size(), 2u);
}

// The main window with a scripted line, polling the Сельта at 001.
class ServiceToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReadyToPollWithRecordingPanel(form, devices::KindIndex(TDeviceKind::Selta));
        ui::SetClock([this] { return T0.addMSecs(100 * Ticks++); });
        ui::SetSaveDialogHook([this](const QString&, const QString&) { return Dir.filePath("sub/насос.csv"); });
        QDir(Dir.path()).mkdir("sub");
    }
    void TearDown() override
    {
        ui::SetClock({});
        ui::SetSaveDialogHook({});
    }
    // The echo of the request on the line and the device's answer to it.
    void Answer(const QByteArray& frame) { port.Receive(port.Written.last() + frame + '\r'); }
    TServiceTools& Tools() { return *form.FTools; }
    void Settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    FakePort port;
    TForm1 form{&port};
    MessageRecorder messages;
    QTemporaryDir Dir;
    int Ticks = 0;
};

TEST_F(ServiceToolsTest, TheServiceMenuOpensTrendsThatFollowTheDevicePolled)
{
    QStringList items;
    for (const QAction* action : form.ServiceMenu->actions())
        items << action->text() + " " + action->shortcut().toString();
    EXPECT_TRUE(items.contains("Тренды… Ctrl+T")) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("Запись значений… Ctrl+R")) << items.join('|').toStdString();
    EXPECT_TRUE(form.ServiceButton->isVisibleTo(&form));

    form.Button1->click();
    Tools().TrendsAction->trigger();
    TTrendWindow* trends = Tools().Trends();
    ASSERT_NE(trends, nullptr);
    EXPECT_TRUE(trends->isWindow()) << "beside the main window, not a child of it";
    EXPECT_EQ(trends->windowTitle(), "Тренды — Сельта 001");
    Answer(Selta(400, 480));
    Answer(Selta(401, 480));
    Answer(Selta(401, 480).replace(5, 1, "1")); // the checksum fails
    Answer(WithSum("~002T01604001100480NN"));   // another address
    EXPECT_EQ(trends->Store().LastMs(), Ms(100));
    form.Timer1->stop();
    form.Timer1Timer(); // five timeouts: the link is lost
    for (int i = 0; i < 4; ++i)
        form.Timer1Timer();
    Answer(Selta(402, 480));
    const auto gaps = trends->Store().Gaps(Ms(0), Ms(100'000));
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_TRUE(gaps[0].Lost);
    EXPECT_EQ(gaps[0].FromMs, Ms(100));

    // Another model: the window starts afresh under its name.
    form.ComboBox3->setCurrentIndex(devices::KindIndex(TDeviceKind::Olvin4));
    EXPECT_EQ(trends->windowTitle(), "Тренды — Ольвин 4э 001");
    EXPECT_TRUE(trends->Store().Empty());
    EXPECT_EQ(trends->CheckBoxes.size(), 6u);
    // Closed, it is gone and costs nothing more.
    trends->close();
    Settle();
    EXPECT_EQ(Tools().Trends(), nullptr);
    EXPECT_TRUE(messages.Texts.isEmpty()) << messages.Texts.join('|').toStdString();
}

TEST_F(ServiceToolsTest, TheValueLogWritesEveryStatusAnswerAndStopsOnceWithPollingGoingOn)
{
    form.Button1->click();
    Tools().ValueLogAction->trigger();
    ASSERT_NE(Tools().ValueLog(), nullptr);
    EXPECT_TRUE(Tools().ValueLogAction->isChecked());
    Answer(Selta(400, 480));
    Answer(Selta(401, 480, "NY"));
    const QString file = devices::TValueLog::PartPath(Dir.filePath("sub/насос.csv"), T0.date(), 1);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBFВремя;Тип датчика 1;Предел 1, МПа;Код 1;Ток 1, мА;"));
    EXPECT_EQ(lines[1].toStdString(), "14.03.2026 10:00:00,100;0-5 мА;1,60;400;2,50000;0,8000;81,60;нет;"
                                      "4-20 мА;1,00;480;12,00000;0,5000;51,00;нет\r");
    EXPECT_TRUE(lines[2].endsWith(";да\r")) << lines[2].constData();

    // The folder vanishes: one message, the log stops, polling goes on.
    ASSERT_TRUE(QDir(Dir.filePath("sub")).removeRecursively());
    const int responses = form.Engine().ResponseCount();
    for (int i = 0; i < 3; ++i)
        Answer(Selta(402 + i, 480));
    Settle();
    EXPECT_EQ(form.Engine().ResponseCount(), responses + 3);
    EXPECT_TRUE(PollActive);
    ASSERT_EQ(messages.Texts.size(), 1);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Ошибка записи в файл значений %1\nПапка не существует\n"
                                                "Запись значений остановлена, опрос продолжается.")
                                     .arg(file));
    EXPECT_EQ(Tools().ValueLog(), nullptr);
    EXPECT_FALSE(Tools().ValueLogAction->isChecked());
}

} // namespace
