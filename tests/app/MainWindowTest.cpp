// The window as a technician drives it, on a real pseudo-terminal published
// as a virtual port.
#include "app/Frames.h"
#include "app/Unit1.h"
#include "support/MessageRecorder.h"
#include "support/PtyFixture.h"
#include "support/RecordingPanel.h"
#include "ui/ComboBox.h"
#include "ui/MaskEdit.h"

#include "ui/LogView.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

// Fixture for the window driven through its widgets. It builds on PtyTest's pseudo-terminal, adds
// a second one published as vtest1, and builds a TForm1 whose panel factory gives a RecordingPanel
// for every model except Torvis, which gets none, so the tests can count the starts, stops and
// losses the window passes on.
class MainWindowTest : public PtyTest {
protected:
    void SetUp() override
    {
        PtyTest::SetUp();
        // A second pseudo-terminal, for picking another port.
        int slave = -1;
        // Only the slave's path is needed for the link, so the slave is closed at once. The master
        // is kept in Master2 until TearDown so the second pseudo-terminal stays in existence.
        ASSERT_EQ(::openpty(&Master2, &slave, nullptr, nullptr, nullptr), 0);
        const QString path = QString::fromLocal8Bit(::ttyname(slave));
        ::close(slave);
        // The link sits in the same folder as vtest0's, which is how vtest1 comes to be listed
        // right after vtest0 in the port list.
        ASSERT_EQ(::symlink(path.toLocal8Bit().constData(),
                            QDir(Dir.path()).filePath(QStringLiteral("vtest1")).toLocal8Bit().constData()),
                  0);
        // The window is made only after both links exist, since the start-up test expects both
        // ports listed without the list being read again.
        form = std::make_unique<TForm1>();
        // Returning null for Torvis lets a test check that a model without a panel still gets an
        // empty maximized child and polls nothing.
        form->SetPanelFactory([](devices::TDeviceKind kind, TPanelHost& host) -> std::unique_ptr<TDevicePanel> {
            if (kind == devices::TDeviceKind::Torvis)
                return nullptr;
            return std::make_unique<RecordingPanel>(host);
        });
    }
    void TearDown() override
    {
        // The window goes first, so it closes its port while both pseudo-terminals still exist;
        // the base class tears its own down last.
        form.reset();
        ::close(Master2);
        PtyTest::TearDown();
    }
    // Picks the item by its visible text and then emits activated by hand. setCurrentIndex alone
    // does not emit activated, and the tests show that a port chosen that way is selected but
    // never opened.
    void Pick(QComboBox* box, const QString& item)
    {
        const int index = box->findText(item);
        // A fatal assertion here ends only this helper, not the calling test, which then goes on
        // with the box unchanged.
        ASSERT_GE(index, 0) << item.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // What the window wrote, spinning its event loop so the port can deliver.
    QByteArray Line(int count)
    {
        // Bytes are gathered over several reads until at least count have arrived. If WaitFor
        // gives up, the partial bytes are returned, so the caller's comparison fails and shows
        // what did come.
        QByteArray got;
        WaitFor([&] {
            char buf[256];
            const ssize_t n = ::read(Master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
            return got.size() >= count;
        });
        return got;
    }
    // Unchecked cast: this is null while no model is chosen or for Torvis, so callers use it only
    // after picking a model that has a panel.
    RecordingPanel* Panel() { return static_cast<RecordingPanel*>(form->CurrentPanel()); }
    // Brings the window to a state in which Start passes all its checks: vtest0 opened by the
    // pick, model index 2 (Olvin4, as the vanished-device test confirms), and a three-digit
    // number.
    void ReadyToStart(const QString& number = QStringLiteral("001"))
    {
        Pick(form->ComboBox1, QStringLiteral("vtest0"));
        form->ComboBox3->setCurrentIndex(2);
        form->MaskEdit1->SetText(number);
    }

    // Stays -1 until SetUp has opened the second pseudo-terminal.
    int Master2 = -1;
    std::unique_ptr<TForm1> form;
    // Records the texts of the message boxes the window would show, and its beeps, instead of
    // showing them.
    MessageRecorder messages;
};

TEST_F(MainWindowTest, StartsWithPortsListedAndNothingChosen)
{
    EXPECT_EQ(form->windowTitle(), "ZORVEX 1.4.1");
    EXPECT_EQ(form->size(), QSize(792, 545));
    // The machine's own ports come first or last, sorted as text with the virtual ones.
    const int first = form->ComboBox1->findText("vtest0");
    ASSERT_GE(first, 0);
    EXPECT_EQ(form->ComboBox1->itemText(first + 1), "vtest1");
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->ComboBox2->currentText(), "4800");
    EXPECT_EQ(form->ComboBox3->currentIndex(), -1);
    EXPECT_EQ(form->MaskEdit1->EditText(), "***");
    EXPECT_EQ(form->Button1->text(), "Старт");
    // Seven panels: captions at 0, 2 and 4, the request, answer and error counts at 1, 3 and 5,
    // and an empty last one.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(form->StatusPanelText(i), (QStringList{"Запросы", "0", "Ответы", "0", "Ошибки", "0", ""}[i]));
    EXPECT_FALSE(form->BComPort1->Connected());
}

// One line on the empty area, under the child windows and not one of them;
// the first panel takes its place, and an area emptied again shows it again.
TEST_F(MainWindowTest, EmptyAreaSaysWhatToDoFirstUntilAModelIsChosen)
{
    form->show();
    auto* hint = form->MdiArea->findChild<QLabel*>("EmptyAreaHint");
    ASSERT_NE(hint, nullptr);
    // Deferred deletions are flushed first, so a child already queued for deletion is really gone
    // before the hint's visibility is read.
    const auto shown = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return hint->isVisible();
    };
    EXPECT_TRUE(shown());
    EXPECT_EQ(hint->text(), "Выберите порт, устройство и номер, затем нажмите «Старт»");
    EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
    EXPECT_EQ(hint->geometry(), form->MdiArea->viewport()->rect());
    EXPECT_LE(hint->sizeHint().width(), hint->width()) << "one line that fits";

    const struct {
        int model;
        bool hinted;
    } steps[] = {{1, false}, {2, false}, {3, false}, {-1, true}, {0, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.model);
        form->ComboBox3->setCurrentIndex(step.model);
        EXPECT_EQ(shown(), step.hinted);
    }
    form->CurrentChild()->close();
    EXPECT_TRUE(shown());
}

TEST_F(MainWindowTest, StartChecksPortThenModelThenNumber)
{
    form->ComboBox3->setCurrentIndex(1);
    form->MaskEdit1->SetText("001");
    // A stale number is set first, to prove that a refused start clears it rather than leaving it
    // untouched.
    DeviceNumber = "999";
    form->Button1->click();
    EXPECT_EQ(messages.Texts, QStringList{"Не выбран порт"});
    EXPECT_TRUE(DeviceNumber.isEmpty());

    form->ComboBox1->setCurrentIndex(0);
    form->ComboBox3->setCurrentIndex(-1);
    form->Button1->click();
    EXPECT_EQ(messages.Texts.last(), "Не выбрано устройство");

    form->ComboBox3->setCurrentIndex(2);
    form->MaskEdit1->SetText("12");
    form->Button1->click();
    EXPECT_EQ(messages.Texts.last(), "Введие номер устройства");
    // One beep for each of the three refused starts.
    EXPECT_EQ(messages.Beeps, 3);
    EXPECT_TRUE(DeviceNumber.isEmpty());
    EXPECT_FALSE(PollActive);
    EXPECT_EQ(form->Button1->text(), "Старт");
    EXPECT_EQ(Panel()->Starts, 0);
}

TEST_F(MainWindowTest, PickingAPortOpensItAndPollingPutsTheRequestOnTheLine)
{
    ReadyToStart();
    EXPECT_TRUE(form->BComPort1->Connected());
    EXPECT_EQ(form->BComPort1->BaudRate(), br4800);
    form->Button1->click();
    EXPECT_TRUE(PollActive);
    EXPECT_EQ(DeviceNumber, "001");
    EXPECT_EQ(form->Button1->text(), "Стоп");
    EXPECT_EQ(form->Edit1->text(), "Опрос текущего состояния включен");
    // Nine bytes is exactly one framed status request, so this reads the first send and nothing
    // more.
    EXPECT_EQ(Line(9), QByteArray("#1001T39\r"));
    EXPECT_EQ(form->StatusPanelText(1), "1");
    EXPECT_EQ(form->StatusPanelText(3), "0");
    // The device answers; the next request follows and the counters move.
    const QByteArray answer = "~001T000000000000000000000000";
    // Plays the adapter and the device: first the echo of the request, then the checksummed answer
    // ended by a carriage return.
    Send("#1001T39\r" + answer + ChecksumHex(answer) + "\r");
    EXPECT_EQ(Line(9), QByteArray("#1001T39\r"));
    // The answer is handled through the port's own delivery, so the counter is awaited rather than
    // read at once.
    EXPECT_TRUE(WaitFor([&] { return form->StatusPanelText(3) == "1"; }));
    EXPECT_EQ(form->StatusPanelText(1), "2");
    EXPECT_EQ(form->StatusPanelText(5), "0");

    form->Button1->click();
    EXPECT_FALSE(PollActive);
    EXPECT_EQ(form->Button1->text(), "Старт");
    EXPECT_EQ(form->Edit1->text(), "Опрос остановлен");
    EXPECT_EQ(Panel()->Stops, 1);
}

TEST_F(MainWindowTest, SecondPortIsRefusedAndTheFirstKeepsTheNewSpeed)
{
    Pick(form->ComboBox1, "vtest0");
    // Index 3 is 19200; the later refusal of the second port must not undo this speed.
    form->ComboBox2->setCurrentIndex(3);
    Pick(form->ComboBox1, "vtest1");
    EXPECT_EQ(messages.Texts, QStringList{"Нельзя менять свойство, пока порт открыт"});
    EXPECT_TRUE(form->BComPort1->Connected());
    EXPECT_EQ(form->BComPort1->Port(), "vtest0");
    EXPECT_EQ(form->BComPort1->BaudRate(), br19200);
    // The list shows the port that stays open and is polled, not the refused one.
    EXPECT_EQ(form->ComboBox1->currentText(), "vtest0");
}

TEST_F(MainWindowTest, SpeedChangeDuringPollingIsAppliedAtOnce)
{
    ReadyToStart();
    form->Button1->click();
    // Pick emits activated, so the speed change takes the same path a user's choice would.
    Pick(form->ComboBox2, "9600");
    EXPECT_EQ(form->BComPort1->BaudRate(), br9600);
    EXPECT_TRUE(PollActive);
    EXPECT_TRUE(messages.Texts.isEmpty());
}

TEST_F(MainWindowTest, AnotherModelDuringPollingLeavesTheStatusLine)
{
    ReadyToStart();
    form->Button1->click();
    QPointer<RecordingPanel> old = Panel();
    form->ComboBox3->setCurrentIndex(1);
    EXPECT_FALSE(PollActive);
    EXPECT_EQ(form->Button1->text(), "Старт");
    EXPECT_EQ(form->Edit1->text(), "Опрос текущего состояния включен");
    EXPECT_EQ(old->Stops, 0);
    // The replaced panel is freed by a deferred delete, so the guard goes null only after that
    // flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(Panel()->Starts, 0);
    EXPECT_EQ(form->MdiArea->subWindowList().size(), 1);
}

TEST_F(MainWindowTest, ModelWithoutPanelShowsAnEmptyChildAndStaysIdle)
{
    ReadyToStart();
    form->ComboBox3->setCurrentIndex(3);
    ASSERT_NE(form->CurrentChild(), nullptr);
    EXPECT_EQ(form->CurrentPanel(), nullptr);
    EXPECT_TRUE(form->CurrentChild()->isMaximized());
    EXPECT_EQ(form->CurrentChild()->windowTitle(), "ТОРВИС");
    form->Button1->click();
    EXPECT_TRUE(PollActive);
    EXPECT_FALSE(form->Timer1->isActive());
    // A 50 ms poll returning 0 means nothing became readable on the master, so no request was
    // written.
    pollfd p{Master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0); // nothing on the line
}

TEST_F(MainWindowTest, StartWithClosedPortIsAcceptedButSendsNothing)
{
    // Selected with setCurrentIndex, so activated is never emitted and the port stays closed.
    form->ComboBox1->setCurrentIndex(0); // selected, never opened
    form->ComboBox3->setCurrentIndex(2);
    form->MaskEdit1->SetText("001");
    form->Button1->click();
    EXPECT_EQ(form->Button1->text(), "Стоп");
    EXPECT_EQ(form->Edit1->text(), "Опрос текущего состояния включен");
    EXPECT_EQ(Panel()->Starts, 1);
    EXPECT_EQ(form->Engine().RequestCount(), 0);
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(MainWindowTest, APulledAdapterMeansNoBoxWhileItsLossIsAwaited)
{
    ReadyToStart();
    form->Button1->click();
    EXPECT_EQ(Line(9), QByteArray("#1001T39\r"));
    // Closing the master side makes the slave's line dead, as if the adapter had been pulled.
    CloseMaster();
    // The response timer finds the line dead before the port's thread has said so.
    QMetaObject::invokeMethod(form->Timer1, "timeout");
    ASSERT_TRUE(WaitFor([&] { return form->Edit1->text().startsWith("Связь с портом vtest0 потеряна"); }));
    EXPECT_FALSE(form->BComPort1->Connected());
    EXPECT_TRUE(messages.Texts.isEmpty()) << messages.Texts.join('|').toStdString();
    form->Button1->click(); // "Стоп" ends the wait
    EXPECT_EQ(form->Edit1->text(), "Опрос остановлен");
    EXPECT_TRUE(messages.Texts.isEmpty());
}

TEST_F(MainWindowTest, EachPortOfTheListShowsItsDeviceAsToolTip)
{
    const int index = form->ComboBox1->findText("vtest0");
    ASSERT_GE(index, 0);
    EXPECT_EQ(form->ComboBox1->itemData(index, Qt::ToolTipRole).toString(),
              QFileInfo(SlavePath).canonicalFilePath() + "\nВиртуальный порт");
    Pick(form->ComboBox1, "vtest0");
    EXPECT_EQ(form->Memo1->toPlainText(), "Порт vtest0 открыт: виртуальный, " + SlavePath);
}

TEST_F(MainWindowTest, VanishedDeviceWithoutPollingClosesThePortAndSaysSoOnce)
{
    ReadyToStart();
    form->Button1->click();
    EXPECT_EQ(Line(9), QByteArray("#1001T39\r"));
    // Stopped first: the loss then closes the port, shows one box and clears the port selection,
    // while the model stays chosen.
    form->Button1->click(); // "Стоп": polling waits for the same adapter only while it runs
    CloseMaster();          // the adapter is pulled
    ASSERT_TRUE(WaitFor([&] { return !form->BComPort1->Connected(); }));
    EXPECT_TRUE(WaitFor([&] { return messages.Texts.size() == 1; }));
    EXPECT_EQ(messages.Texts[0],
              "Связь с портом vtest0 потеряна: устройство отключено. Порт закрыт, опрос остановлен.");
    EXPECT_FALSE(PollActive);
    EXPECT_EQ(form->Button1->text(), "Старт");
    EXPECT_EQ(form->Edit1->text(), "Опрос остановлен");
    EXPECT_EQ(Panel()->Losses, 0) << "stopped before: the panel keeps what it showed at the stop";
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->FDeviceKind, devices::TDeviceKind::Olvin4);

    // The adapter is back under the same name: picking it reopens it.
    Replug();
    // Opening the popup reads the port list again, so the replugged vtest0 is listed and can be
    // picked.
    form->ComboBox1->showPopup(); // the list is read again as it opens
    form->ComboBox1->hidePopup();
    Pick(form->ComboBox1, "vtest0");
    EXPECT_TRUE(form->BComPort1->Connected());
    form->Button1->click();
    EXPECT_EQ(Line(9), QByteArray("#1001T39\r"));
    EXPECT_EQ(messages.Texts.size(), 1);
}

} // namespace

namespace {

TEST_F(MainWindowTest, ClosingTheWindowClosesThePortAndEndsTheProgram)
{
    ReadyToStart();
    ASSERT_TRUE(form->BComPort1->Connected());
    form->show();
    // The program's own loop must end when its window closes; 2 marks a loop
    // that had to be ended from outside.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    // A watchdog: if closing the window does not end the loop, the loop is ended after ten seconds
    // with 2, and the test fails instead of hanging.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); });
    // Only a loop ended by the window's own close returns 0.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form->BComPort1->Connected());
}

} // namespace
