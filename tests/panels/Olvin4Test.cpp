/*
 * Drives the TOLVIN4 panel through its fixture's fake host and checks what it sends and what it
 * shows. Each test starts polling and feeds answers through HandleResponse, DecodeStatus or
 * LinkLost. It clicks the row buttons and compares Host.Sent, FPendingRequest and the twelve row
 * texts. The expected traffic follows one rule: after StartPoll, each handled answer or lost link
 * sends exactly one frame. That frame is the queued row command if one waits, and the next status
 * request otherwise, so a click only changes what goes out next. The last tests check that the
 * widest texts fit kPanelArea.
 */
#include "support/FakeHost.h"
#include "support/Frames.h"
#include "support/LayoutCheck.h"

#include "devices/Olvin4.h"
#include "panels/Olvin4.h"
#include "panels/PanelFactory.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// Builds a status answer from address 001: the "~001T" head, then one four-character field per
// channel in row order, passed through WithSum so the panel takes it as a good frame.
QByteArray StatusFrame(const std::array<QByteArray, 6>& fields)
{
    QByteArray body = "~001T";
    for (const QByteArray& field : fields)
        body += field;
    return WithSum(body);
}

class Olvin4Panel : public PanelTest<TOLVIN4> {
protected:
    // Value edits in channel order, so index i of ValueTexts is the reading of channel i+1.
    std::array<QLineEdit*, 6> Values() const
    {
        return {Panel->Edit1, Panel->Edit2, Panel->Edit3, Panel->Edit4, Panel->Edit5, Panel->Edit6};
    }
    // State labels in channel order; the numbering skips Label10, so Label9 is the third row and
    // Label11 the fourth.
    std::array<QLabel*, 6> States() const
    {
        return {Panel->Label7, Panel->Label8, Panel->Label9, Panel->Label11, Panel->Label12, Panel->Label13};
    }
    // All twelve start and stop buttons in object-name order, which is not row order (rows 2 to 4
    // have their start and stop numbers swapped, as EachButtonCommandsItsOwnRow lists); used only
    // where order does not matter.
    std::array<QPushButton*, 12> Buttons() const
    {
        return {Panel->Button3, Panel->Button4,  Panel->Button5,  Panel->Button6,  Panel->Button7,  Panel->Button8,
                Panel->Button9, Panel->Button10, Panel->Button11, Panel->Button12, Panel->Button13, Panel->Button14};
    }
    QStringList ValueTexts() const
    {
        QStringList texts;
        for (QLineEdit* edit : Values())
            texts << edit->text();
        return texts;
    }
    QStringList StateTexts() const
    {
        QStringList texts;
        for (QLabel* label : States())
            texts << label->text();
        return texts;
    }
};

// The status request to address 001 exactly as it goes out on the line, checksum and terminator
// included; most Host.Sent expectations are built from it.
const QByteArray kStatus = "#1001T39\r";

} // namespace

TEST_F(Olvin4Panel, StatusAndStartRequestsOnTheLine)
{
    Panel->StartPoll();
    // The click does not go out at once: the status request from StartPoll is on the line, so the
    // row 1 start frame waits until that answer is handled.
    Panel->Button3->click();
    Panel->HandleResponse(StatusFrame({"0000", "0000", "0000", "0000", "0000", "0000"}));
    EXPECT_EQ(Host.Sent, QByteArrayList({kStatus, "#10011W6D\r"}));
}

TEST_F(Olvin4Panel, EachButtonCommandsItsOwnRow)
{
    struct Case {
        QPushButton* button;
        char channel;
        char command;
    };
    // Each row's start button sends 'W' and shows the start text, and its stop button sends 'w';
    // the frame is "#1", the three-digit device number, the channel digit and the letter, e.g.
    // "#1042" + '3' + 'W' for Button8.
    const Case cases[] = {
        {Panel->Button3, '1', 'W'},  {Panel->Button4, '1', 'w'},  {Panel->Button6, '2', 'W'},
        {Panel->Button5, '2', 'w'},  {Panel->Button8, '3', 'W'},  {Panel->Button7, '3', 'w'},
        {Panel->Button10, '4', 'W'}, {Panel->Button9, '4', 'w'},  {Panel->Button11, '5', 'W'},
        {Panel->Button12, '5', 'w'}, {Panel->Button13, '6', 'W'}, {Panel->Button14, '6', 'w'},
    };
    DeviceNumber = "042";
    Panel->StartPoll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->text(), c.command == 'W' ? QStringLiteral("Пуск") : QStringLiteral("Стоп"));
        // Cleared before each click so the check sees only this button's frame and nothing left
        // from the previous case.
        Panel->FPendingRequest.clear();
        c.button->click();
        EXPECT_EQ(Panel->FPendingRequest, MakeFrame(QByteArray("#1042") + c.channel + c.command));
    }
}

TEST_F(Olvin4Panel, LaterCommandReplacesEarlierThenPollingResumes)
{
    const QByteArray good = StatusFrame({"0000", "0000", "0000", "0000", "0000", "0000"});
    Panel->StartPoll();
    Panel->Button6->click();  // "Пуск" of row 2
    Panel->Button12->click(); // "Стоп" of row 5
    Panel->HandleResponse(good);
    Panel->HandleResponse(WithSum("~0015w"));
    EXPECT_EQ(Host.Sent, QByteArrayList({kStatus, MakeFrame("#10015w"), kStatus}));
}

TEST_F(Olvin4Panel, StopAndStartDropUnsentCommand)
{
    // A command queued before StopPoll is gone after the next StartPoll: the three frames are the
    // first start's request, the second start's request and the request after the answer, with no
    // "#10011w" among them.
    Panel->StartPoll();
    Panel->Button4->click();
    Panel->StopPoll();
    PollActive = false;
    PollActive = true;
    Panel->StartPoll();
    Panel->HandleResponse(StatusFrame({"0000", "0000", "0000", "0000", "0000", "0000"}));
    EXPECT_EQ(Host.Sent, QByteArrayList({kStatus, kStatus, kStatus}));
}

TEST_F(Olvin4Panel, ButtonsFollowPolling)
{
    auto allEnabled = [this](bool enabled) {
        for (QPushButton* button : Buttons())
            if (button->isEnabled() != enabled)
                return false;
        return true;
    };
    // Before StartPoll every button is disabled; Qt's click() does nothing on a disabled button,
    // so FPendingRequest stays empty.
    EXPECT_TRUE(allEnabled(false));
    // A disabled button queues nothing.
    Panel->Button3->click();
    EXPECT_TRUE(Panel->FPendingRequest.isEmpty());

    Panel->StartPoll();
    EXPECT_TRUE(allEnabled(true));
    // Row 6 reads "0066" and shows "006.6", because the point goes before the last character; row
    // 3 carries code -001.
    Panel->HandleResponse(StatusFrame({"0011", "0022", "-001", "0044", "0055", "0066"}));
    Panel->StopPoll();
    EXPECT_TRUE(allEnabled(false));
    // Stopping keeps what is shown.
    EXPECT_EQ(Panel->Edit6->text(), "006.6");
    EXPECT_EQ(Panel->Label9->text(), "Ток ниже минимального");
}

TEST_F(Olvin4Panel, StateCodeShownInItsOwnRowOnly)
{
    Panel->StartPoll();
    // A negative field is both shown as a value and mapped to a state text: "-003" becomes "-00.3"
    // in row 3 with its state, while the other rows' state labels stay blank.
    Panel->HandleResponse(StatusFrame({"0123", "0000", "-003", "0456", "0789", "1000"}));
    EXPECT_EQ(ValueTexts(), QStringList({"012.3", "000.0", "-00.3", "045.6", "078.9", "100.0"}));
    EXPECT_EQ(StateTexts(), QStringList({"", "", "Ток больше максимального", "", "", ""}));
}

TEST_F(Olvin4Panel, EveryStateCodeAndNearMisses)
{
    Panel->StartPoll();
    // Codes 1 to 4 each have their own text; "-005" and "-01 " leave the state blank, yet their
    // values are still formatted the usual way, so "-01 " becomes "-01. ".
    Panel->HandleResponse(StatusFrame({"-001", "-002", "-003", "-004", "-005", "-01 "}));
    EXPECT_EQ(StateTexts(), QStringList({"Ток ниже минимального", "Интегральная защита", "Ток больше максимального",
                                         "Ошибка контроля нории", "", ""}));
    EXPECT_EQ(ValueTexts(), QStringList({"-00.1", "-00.2", "-00.3", "-00.4", "-00.5", "-01. "}));

    // Each good answer overwrites all six rows.
    Panel->HandleResponse(StatusFrame({"0000", "0000", "0000", "0000", "0000", "0000"}));
    EXPECT_EQ(StateTexts(), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(ValueTexts(), QStringList({"000.0", "000.0", "000.0", "000.0", "000.0", "000.0"}));
}

TEST_F(Olvin4Panel, RejectedOrForeignFramesLeaveRowsButPollingGoesOn)
{
    Panel->StartPoll();
    Panel->HandleResponse(StatusFrame({"0123", "-002", "0000", "0000", "0000", "0000"}));
    const QStringList values = ValueTexts();
    const QStringList states = StateTexts();

    // These fields would show if the frame were accepted. The last byte is always changed, '0' to
    // '1' and anything else to '0', so the frame differs from WithSum's result.
    QByteArray bad = StatusFrame({"9999", "-003", "9999", "9999", "9999", "9999"});
    bad[bad.size() - 1] = bad.at(bad.size() - 1) == '0' ? '1' : '0';
    // Queued now, the row 3 start goes out in reply to the bad frame: a rejected answer still ends
    // the exchange, as Host.Sent shows.
    Panel->Button8->click();
    Panel->HandleResponse(bad);
    EXPECT_EQ(ValueTexts(), values);
    EXPECT_EQ(StateTexts(), states);

    // The command's answer and a lower-case "t" are not status answers.
    Panel->HandleResponse(WithSum("~0013W"));
    Panel->HandleResponse(WithSum("~001t9999999999999999999999999"));
    EXPECT_EQ(ValueTexts(), values);
    EXPECT_EQ(StateTexts(), states);
    // Five frames: the start's request, one after the good answer, the command after the bad one,
    // then one request for each of the two foreign frames.
    EXPECT_EQ(Host.Sent, QByteArrayList({kStatus, kStatus, MakeFrame("#10013W"), kStatus, kStatus}));
}

TEST_F(Olvin4Panel, LinkLostKeepsStatesAndSendsWaitingCommand)
{
    Panel->StartPoll();
    Panel->HandleResponse(StatusFrame({"-004", "0010", "-001", "0000", "-002", "0000"}));
    Panel->Button13->click();
    // The first LinkLost writes the no-link text into every value but keeps the state labels, and
    // it sends the row 6 start that was waiting; the second one, with nothing queued, sends a
    // status request.
    Panel->LinkLost();
    EXPECT_EQ(ValueTexts(), QStringList(6, "Нет связи"));
    EXPECT_EQ(StateTexts(),
              QStringList({"Ошибка контроля нории", "", "Ток ниже минимального", "", "Интегральная защита", ""}));
    Panel->LinkLost();
    EXPECT_EQ(Host.Sent, QByteArrayList({kStatus, kStatus, MakeFrame("#10016W"), kStatus}));

    // The next good answer replaces the no-link text.
    Panel->HandleResponse(StatusFrame({"0000", "0000", "0000", "0000", "0000", "0001"}));
    EXPECT_EQ(Panel->Edit6->text(), "000.1");
}

TEST_F(Olvin4Panel, StartClearsDisplaysOfEarlierRun)
{
    Panel->StartPoll();
    Panel->HandleResponse(StatusFrame({"-003", "0100", "0000", "0000", "0000", "0000"}));
    Panel->StopPoll();
    DeviceNumber = "002";
    // StartPoll blanks both columns and reads DeviceNumber anew, so the request goes to address
    // 002.
    Panel->StartPoll();
    EXPECT_EQ(ValueTexts(), QStringList(6, ""));
    EXPECT_EQ(StateTexts(), QStringList(6, ""));
    EXPECT_EQ(Host.Sent.last(), MakeFrame("#1002T"));
}

TEST_F(Olvin4Panel, ShortOrGarbledStatusFramesAreSafe)
{
    Panel->StartPoll();
    // Checksum-valid frames too short to hold a letter, or with a part of the payload missing.
    for (const QByteArray& frame : {QByteArray("00"), WithSum("~"), WithSum("~001"), WithSum("~001T")}) {
        // None of these frames holds the status letter and six fields, so nothing is shown; each
        // still moves polling on, which the count of seven frames below relies on.
        Panel->HandleResponse(frame);
        EXPECT_EQ(ValueTexts(), QStringList(6, ""));
    }
    // Only whole fields before the checksum are shown: here channel 2 has three characters.
    Panel->HandleResponse(WithSum("~001T-003012"));
    // Channel 1 gets "-003"; channel 2 has only "012" before the sum and stays blank, as do
    // channels 3 to 6.
    EXPECT_EQ(ValueTexts(), QStringList({"-00.3", "", "", "", "", ""}));
    EXPECT_EQ(StateTexts(), QStringList({"Ток больше максимального", "", "", "", "", ""}));

    // Bytes that are no digits are shown as sent; extra payload is ignored.
    Panel->HandleResponse(
        WithSum(QByteArray("~001T") + QByteArray("\x00\xC0\xFF~", 4) + "#T\r\n-004ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Each field is split before its last character whatever its bytes are; field 3 "-004" still
    // selects the code 4 text, and the payload after six fields is dropped.
    EXPECT_EQ(ValueTexts(),
              QStringList({QString(QChar(0)) + QStringLiteral("Ая.~"), "#T\r.\n", "-00.4", "ABC.D", "EFG.H", "IJK.L"}));
    EXPECT_EQ(Panel->Label9->text(), "Ошибка контроля нории");
    // One request from StartPoll plus one per handled frame: 4 in the loop and 2 after it give 7.
    EXPECT_EQ(Host.Sent.size(), 7);
}

TEST(Olvin4Form, FactoryBuildsTheIdlePanel)
{
    FakeHost host;
    PollActive = false;
    // With PollActive false the factory's panel is checked in its idle state; qobject_cast yields
    // nullptr unless the object really is a TOLVIN4.
    std::unique_ptr<TDevicePanel> panel = panels::CreatePanel(devices::TDeviceKind::Olvin4, host);
    auto* olvin = qobject_cast<TOLVIN4*>(panel.get());
    ASSERT_NE(olvin, nullptr);
    EXPECT_EQ(olvin->objectName(), "OLVIN4");
    EXPECT_EQ(olvin->windowTitle(), "Ольвин 4э");
    EXPECT_EQ(olvin->findChild<QPushButton*>("Button14"), olvin->Button14);
    EXPECT_EQ(olvin->findChild<QLabel*>("Label13"), olvin->Label13);
    // No read button stands on the pages: this model answers no such request.
    EXPECT_EQ(olvin->PageControl1->count(), 2);
    EXPECT_TRUE(olvin->PageControl1->findChildren<QPushButton*>().isEmpty());
}

TEST_F(Olvin4Panel, LongestTextsFitTheirRows)
{
    Panel->resize(kPanelArea);
    Panel->show();
    // LinkLost fills every value with the no-link text, and every state label then gets the
    // longest state text, so both columns hold their widest content before the layouts are forced
    // to run.
    Panel->LinkLost();
    for (QLabel* label : States())
        label->setText("Ток больше максимального");
    Panel->layout()->activate();
    Panel->Panel1->layout()->activate();

    // The panel must keep kPanelArea; each state label must be at least as wide as its size hint,
    // end inside Panel1 and stay bold red.
    EXPECT_EQ(Panel->size(), kPanelArea);
    for (QLabel* label : States()) {
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        EXPECT_LE(label->geometry().right(), Panel->Panel1->contentsRect().right());
    }
    for (QLineEdit* edit : Values()) {
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        // The room for text is the edit width less both frame widths and 4 more pixels, and it
        // must hold the advance of the no-link text.
        EXPECT_GE(edit->width() - 2 * frame - 4, QFontMetrics(edit->font()).horizontalAdvance(edit->text()));
    }
    for (QPushButton* button : Buttons())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
}

TEST_F(Olvin4Panel, EverythingFitsTheChildArea)
{
    Panel->resize(kPanelArea);
    Panel->show();
    // The widest texts the rows show: no link in every value, the longest state
    // on every channel.
    Panel->LinkLost();
    // DecodeStatus fills all six state labels with the code 3 text but also overwrites the values,
    // so LinkLost runs again after it to restore the no-link text.
    Panel->DecodeStatus(StatusFrame({"-003", "-003", "-003", "-003", "-003", "-003"}));
    Panel->LinkLost();
    ASSERT_EQ(StateTexts(), QStringList(6, "Ток больше максимального"));
    for (QWidget* page : {Panel->TabSheet1, Panel->TabSheet2}) {
        SCOPED_TRACE(page->objectName().toStdString());
        Panel->PageControl1->setCurrentWidget(page);
        // Switching the page posts layout requests; sending the posted events runs them before the
        // sizes are checked.
        QCoreApplication::sendPostedEvents();
        // A layout wanting more than the area would have grown the panel past it.
        EXPECT_EQ(Panel->size(), kPanelArea);
        EXPECT_EQ(ClippedWidgets(*Panel).join(QLatin1Char('\n')).toStdString(), "");
        // The rows come first: the page beside them keeps room for its notice.
        EXPECT_GE(Panel->PageControl1->width(), Panel->PageControl1->minimumSizeHint().width());
        // The notice wraps at whatever width the page gets, but never inside
        // the model's name.
        const auto* notice = page->findChild<QLabel*>();
        ASSERT_NE(notice, nullptr);
        // Lays the notice out again at narrower widths, in steps of 5, down to the last width
        // above 40 pixels, e.g. 203, 198 … 43.
        for (int width = notice->contentsRect().width(); width > 40; width -= 5) {
            QTextLayout layout(notice->text(), notice->font());
            QTextOption wrap;
            wrap.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(wrap);
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // No-break spaces are turned into plain ones so the filter below matches the
                // quoted name; finding it whole on exactly one line means no line break fell
                // inside it.
                lines << notice->text().mid(line.textStart(), line.textLength()).replace(QChar(0x00A0), u' ');
            }
            layout.endLayout();
            SCOPED_TRACE(lines.join(QStringLiteral(" / ")).toStdString());
            EXPECT_EQ(lines.filter(QStringLiteral("«Ольвин 4э»")).size(), 1);
        }
    }
}
