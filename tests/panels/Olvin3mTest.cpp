/*
 * Drives a TOlvin_3m panel through a fake host and checks what it shows, sends, logs and reports.
 * Answers are built with the helpers at the top (status rows, the settings payload and the 22
 * expected write frames) and fed in one at a time. An answer is usually followed by one frame: the
 * next write step, the command waiting in FPendingRequest, or the kPoll request. The tests cover
 * the status tables and rejected or short answers, command queuing, identification while polling
 * and from idle, settings masks and validation, the write sequence with its cuts and restarts, the
 * statistics memo and the layout. Tests outside the fixture set the globals PollActive and
 * DeviceNumber themselves.
 */
#include "support/FakeHost.h"
#include "support/Frames.h"
#include "support/LayoutCheck.h"
#include "support/MessageRecorder.h"
#include "support/PanelSnapshot.h"

#include "devices/Cp1251.h"
#include "panels/Olvin_3.h"
#include "panels/PanelFactory.h"
#include "ui/MaskEdit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The poll request for unit 001, which is why most expected send lists end with this frame.
const QByteArray kPoll = MakeFrame("#OV3001T");

// Fields of one status answer, defaulting to a running motor: phases 0452, 0447 and 0455, loop '0'
// (shown as closed), mode '0' (automatic) and bubbling 0x8C. Tests override only the leading
// members they need by aggregate initialisation.
struct StatusRow {
    char State = 'N';
    QByteArray A = "0452", B = "0447", C = "0455";
    char Loop = '0';
    unsigned char Bubbling = 0x8C;
    char Mode = '0';
};

// Builds a status answer: the letter T and the state, three 4-digit phases, then fixed voltages
// 220, 221 and 219, then 0380, 0125, 2345 and 0120, then the loop, bubbling and mode characters,
// all passed through WithSum. The first status test shows what the fixed fields decode to in Edit5
// to Edit11.
QByteArray StatusFrame(const StatusRow& r)
{
    QByteArray body = "~001T";
    body += r.State;
    body += r.A + r.B + r.C + "220221219" + "0380" + "0125" + "2345" + "0120";
    body += r.Loop;
    // The bubbling code is placed as one raw byte, so codes such as 0x8C sit in the frame above
    // the ASCII range.
    body += char(r.Bubbling);
    body += r.Mode;
    return WithSum(body);
}

// The simulated unit's settings, fields 1 to 23.
const QByteArray kSettingsPayload = "100060080010005250180160150450100020150"
                                    "05331001001305300012345";
// The payload holds 62 characters: thirteen 3-digit fields, then 05, 3, 3, 10, 01, 001, 30 and 5,
// then the single 3 of field 22 and the 8-digit 00012345. The write steps and the MaskEdit checks
// below depend on these widths.
const QByteArray kSettingsAnswer = WithSum("~001u" + kSettingsPayload);

// What a sequence started from those fields puts on the line, step by step.
const QByteArrayList kWriteSteps = {
    MakeFrame("#OV3001U01100"), MakeFrame("#OV3001U02060"),    MakeFrame("#OV3001U03080"), MakeFrame("#OV3001U04010"),
    MakeFrame("#OV3001U05005"), MakeFrame("#OV3001U06250"),    MakeFrame("#OV3001U07180"), MakeFrame("#OV3001U08160"),
    MakeFrame("#OV3001U09150"), MakeFrame("#OV3001U10450"),    MakeFrame("#OV3001U11100"), MakeFrame("#OV3001U12020"),
    MakeFrame("#OV3001U13150"), MakeFrame("#OV3001U1405"),     MakeFrame("#OV3001U153"),   MakeFrame("#OV3001U163"),
    MakeFrame("#OV3001U1710"),  MakeFrame("#OV3001U1801"),     MakeFrame("#OV3001U19001"), MakeFrame("#OV3001U2030"),
    MakeFrame("#OV3001U215"),   MakeFrame("#OV3001I00012345"),
};

const QByteArray kStepAnswer = WithSum("~001U");

// An empty last piece still counts, so a statistics block whose last value is missing keeps its 21
// lines.
QStringList Lines(const QPlainTextEdit* memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

// Host.Log holds CP1251 bytes. Converting each line lets the Cyrillic expectations be compared as
// QStrings.
QStringList LogTexts(const QByteArrayList& log)
{
    QStringList texts;
    for (const QByteArray& line : log)
        texts << devices::FromCp1251(line);
    return texts;
}

// The fixture has already sent one poll when a test begins: the first status test sees kPoll both
// before and after its answer. So the first Respond in a test answers that poll.
class Olvin3m : public PollingPanelTest<TOlvin_3m> {
protected:
    // Collects objectName=text for every line edit on Panel1 in findChildren order, so all
    // fourteen status fields, and their order, are checked in one comparison.
    QStringList StatusTexts() const
    {
        QStringList texts;
        for (QLineEdit* e : Panel->Panel1->findChildren<QLineEdit*>())
            texts << e->objectName() + QLatin1Char('=') + e->text();
        return texts;
    }
    // Settings read from the unit, then "Установить" while a poll is outstanding.
    void StartWrite()
    {
        Respond(kSettingsAnswer);
        Panel->Button7->click();
        Host.Sent.clear();
    }
    // Runs the sequence until step's request has gone out.
    void RunToStep(int step)
    {
        Respond(StatusFrame({}));
        for (int k = 1; k < step; ++k)
            Respond(kStepAnswer);
        ASSERT_EQ(Host.Sent.last(), kWriteSteps[step - 1]);
    }
    // Records the texts and beeps the panel produces. Tests that check them clear both before the
    // action.
    MessageRecorder messages;
};

// ---------------------------------------------------------------- status

TEST_F(Olvin3m, StatusAnswerFillsEveryField)
{
    Respond(StatusFrame({}));
    // Phase, pressure and level values get a decimal comma at a fixed place: 0452 becomes 045,2,
    // 0380 becomes 03,80 and 0125 becomes 012,5. Voltages and 2345 are shown as sent.
    EXPECT_EQ(StatusTexts(),
              QStringList({"Edit1=045,2", "Edit2=044,7", "Edit3=045,5", "Edit4=Двигатель работает", "Edit5=220",
                           "Edit6=221", "Edit7=219", "Edit8=03,80", "Edit9=012,5", "Edit10=2345", "Edit11=012,0",
                           "Edit12=Закрыт", "Edit13=Автоматический", "Edit14=Выключен, датчик замок."}));
    EXPECT_EQ(Host.Sent, QByteArrayList({kPoll, kPoll}));
}

TEST_F(Olvin3m, StateLoopModeAndBubblingFollowTheirTables)
{
    // One status answer with the texts expected afterwards in Edit4, Edit2, Edit12, Edit13 and
    // Edit14.
    struct Row {
        const char* name;
        StatusRow frame;
        const char* state; // nullptr: kept from the answer before
        const char* phaseB;
        const char* loop;
        const char* mode;
        const char* bubbling; // nullptr: kept
    };
    // Only '0' gives the closed loop and the automatic mode; any other character, even 'x' or a
    // blank, gives the other text. In state N, a phase at zero or the negative -012 gives the
    // stopped-motor text. A state outside the table, or the bubbling codes 0x81 and 0x0D, leaves
    // the earlier text in place.
    const Row rows[] = {
        {"N, a phase at zero",
         {'N', "0000", "0123", "0045"},
         "Двигатель выключен",
         "012,3",
         "Закрыт",
         "Автоматический",
         "Выключен, датчик замок."},
        // The first phase at zero decides: the others are not converted, so letters there do no harm.
        {"N, later phases not converted",
         {'N', "0000", "12a4", "xxxx"},
         "Двигатель выключен",
         "12a,4",
         "Закрыт",
         "Автоматический",
         "Выключен, датчик замок."},
        {"N, the last phase at zero",
         {'N', "0001", "0001", "0000"},
         "Двигатель выключен",
         "000,1",
         "Закрыт",
         "Автоматический",
         "Выключен, датчик замок."},
        {"N, a signed current",
         {'N', "-012", "0001", "0001"},
         "Двигатель выключен",
         "000,1",
         "Закрыт",
         "Автоматический",
         "Выключен, датчик замок."},
        {"A, no conversion outside N",
         {'A', "0012", "12a4"},
         "Авария по току",
         "12a,4",
         "Закрыт",
         "Автоматический",
         "Выключен, датчик замок."},
        {"U", {'U'}, "Авария по напряжению", "044,7", "Закрыт", "Автоматический", "Выключен, датчик замок."},
        {"D", {'D'}, "Авария по давлению", "044,7", "Закрыт", "Автоматический", "Выключен, датчик замок."},
        {"H", {'H'}, "Авария по уровню", "044,7", "Закрыт", "Автоматический", "Выключен, датчик замок."},
        {"S", {'S'}, "Отключение по сухому ходу", "044,7", "Закрыт", "Автоматический", "Выключен, датчик замок."},
        {"unknown state, lower-case a", {'a'}, nullptr, "044,7", "Закрыт", "Автоматический", "Выключен, датчик замок."},
        {"loop 1, mode 7",
         {'N', "0452", "0447", "0455", '1', 0x8C, '7'},
         "Двигатель работает",
         "044,7",
         "Открыт",
         "Ручной",
         "Выключен, датчик замок."},
        {"loop and mode any other",
         {'N', "0452", "0447", "0455", 'x', 0x8C, ' '},
         "Двигатель работает",
         "044,7",
         "Открыт",
         "Ручной",
         "Выключен, датчик замок."},
        {"bubbling 0x80",
         {'N', "0452", "0447", "0455", '0', 0x80},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         "Выключен, авария, датчик замок."},
        {"bubbling 0x8D",
         {'N', "0452", "0447", "0455", '0', 0x8D},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         "Включен, без аварии, датчик замок."},
        {"bubbling 0x91 ends in a blank",
         {'N', "0452", "0447", "0455", '0', 0x91},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         "Выключен, датчик сухой. "},
        {"bubbling 0xA0",
         {'N', "0452", "0447", "0455", '0', 0xA0},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         "Выключен, авария, датчик сухой."},
        {"bubbling 0xAD",
         {'N', "0452", "0447", "0455", '0', 0xAD},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         "Включен, без аварии, датчик сухой."},
        {"bubbling 0x81 unknown",
         {'N', "0452", "0447", "0455", '0', 0x81},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         nullptr},
        {"bubbling 0x0D unknown",
         {'N', "0452", "0447", "0455", '0', 0x0D},
         "Двигатель работает",
         "044,7",
         "Закрыт",
         "Автоматический",
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row is preceded by an H answer with bubbling 0xA0. A field the row's frame does not
        // set therefore still shows those recognisable texts, which the nullptr fallbacks below
        // expect.
        StatusRow before;
        before.State = 'H';
        before.Bubbling = 0xA0;
        Respond(StatusFrame(before));
        Respond(StatusFrame(row.frame));
        EXPECT_EQ(Panel->Edit4->text(), QString::fromUtf8(row.state ? row.state : "Авария по уровню"));
        EXPECT_EQ(Panel->Edit2->text(), QString::fromUtf8(row.phaseB));
        EXPECT_EQ(Panel->Edit12->text(), QString::fromUtf8(row.loop));
        EXPECT_EQ(Panel->Edit13->text(), QString::fromUtf8(row.mode));
        EXPECT_EQ(Panel->Edit14->text(),
                  QString::fromUtf8(row.bubbling ? row.bubbling : "Выключен, авария, датчик сухой."));
    }
}

TEST_F(Olvin3m, StatusThatCannotBeTakenChangesNothingAndPollingGoesOn)
{
    Respond(StatusFrame({}));
    QByteArray badSum = StatusFrame({'A', "9999", "9999", "9999", '1', 0x80, '1'});
    // Swaps the last character between '0' and '1', so the frame no longer matches its sum. If it
    // were taken anyway, the A state, the 9999 phases and the other values would change every
    // field.
    badSum[badSum.size() - 1] = badSum.at(badSum.size() - 1) == '0' ? '1' : '0';
    // Each frame fails a different check: non-digits or a blank in a phase read under N, an N
    // frame cut before phase B, a bad sum, no command letter, and two frames shorter than the
    // header.
    const QByteArrayList frames = {
        StatusFrame({'N', "0012", "12a4"}),         // "N" and a phase that is no number
        StatusFrame({'N', "0012", "0012", " 012"}), // a blank is no digit either
        WithSum("~001TN0012"),                      // "N" and phase В missing
        badSum,
        WithSum("~001"), // no letter
        "00",
        "",
    };
    // A snapshot of everything shown after a good answer. None of the rejected frames may change
    // it.
    const QStringList shown = PanelSnapshot(*Panel);
    Host.Sent.clear();
    for (const QByteArray& frame : frames) {
        SCOPED_TRACE(frame.toHex().toStdString());
        Respond(frame);
        EXPECT_EQ(PanelSnapshot(*Panel), shown);
    }
    // A rejected answer still ends the exchange, so one poll follows each of the seven frames.
    EXPECT_EQ(Host.Sent, QByteArrayList(frames.size(), kPoll));
}

TEST_F(Olvin3m, ShortStatusShowsOnlyWhatItCarries)
{
    Respond(StatusFrame({}));
    // Ends after the level: the checksum digits are never read as the meter.
    Respond(WithSum("~001TA045200010002220221219038001"));
    EXPECT_EQ(StatusTexts(), QStringList({"Edit1=045,2", "Edit2=000,1", "Edit3=000,2", "Edit4=Авария по току",
                                          "Edit5=220", "Edit6=221", "Edit7=219", "Edit8=03,80",
                                          "Edit9=", "Edit10=", "Edit11=", "Edit12=", "Edit13=", "Edit14="}));
    // A frame with only the header and the letter empties even the state and the first phase.
    Respond(WithSum("~001T"));
    EXPECT_EQ(Panel->Edit4->text(), "");
    EXPECT_EQ(Panel->Edit1->text(), "");
}

TEST_F(Olvin3m, LinkLostShowsNoLinkKeepsTheRestAndSendsTheWaitingCommand)
{
    Respond(StatusFrame({}));
    Respond(kSettingsAnswer);
    // Queues the r command. The link loss below does not drop it.
    Panel->Button3->click();
    Host.Sent.clear();
    // Losing the link empties the status fields except Edit4, which shows the no-link text. The
    // settings fields keep what the answer put there, and polling stays on.
    Panel->LinkLost();
    QStringList empty = {"Edit1=", "Edit2=", "Edit3=",  "Edit4=НЕТ СВЯЗИ", "Edit5=",  "Edit6=",  "Edit7=",
                         "Edit8=", "Edit9=", "Edit10=", "Edit11=",         "Edit12=", "Edit13=", "Edit14="};
    EXPECT_EQ(StatusTexts(), empty);
    EXPECT_EQ(Panel->MaskEdit1->Text(), "100");
    EXPECT_TRUE(PollActive);
    // Each link loss sends one frame: the first sent the waiting r command and this one sends a
    // poll.
    Panel->LinkLost();
    EXPECT_EQ(Host.Sent, QByteArrayList({MakeFrame("#OV3001r"), kPoll}));
    Respond(StatusFrame({}));
    EXPECT_EQ(Panel->Edit4->text(), "Двигатель работает");
}

// ---------------------------------------------------------------- commands

TEST_F(Olvin3m, CommandButtonsQueueTheirLetterAndOnlyTheLaterGoesOut)
{
    // With device number 042, every request starts with #OV3042, so the frame's address comes from
    // DeviceNumber.
    DeviceNumber = "042";
    Panel->StartPoll();
    const std::pair<QPushButton*, QByteArray> cases[] = {
        {Panel->Button1, "W"}, {Panel->Button2, "w"}, {Panel->Button3, "r"}, {Panel->Button4, "K"}};
    // Each press replaces FPendingRequest rather than adding to it.
    for (const auto& [button, letter] : cases) {
        button->click();
        EXPECT_EQ(Panel->FPendingRequest, MakeFrame("#OV3042" + letter)) << letter.constData();
    }
    EXPECT_EQ(Panel->Button1->text(), "Пуск");
    EXPECT_EQ(Panel->Button1->toolTip(), "пуск");
    Host.Sent.clear();
    // Two presses before an answer: only Button2's w goes out on the next answer, and the answer
    // to w is followed by a plain poll.
    Panel->Button1->click();
    Panel->Button2->click();
    Respond(StatusFrame({}));
    Respond(StatusFrame({})); // the unit answers a command with its status
    EXPECT_EQ(Host.Sent, QByteArrayList({MakeFrame("#OV3042w"), MakeFrame("#OV3042T")}));
}

// A plain TEST without the fixture, so it sets PollActive and DeviceNumber itself and resets both
// at the end.
TEST(Olvin3mForm, CreatedIdleWithOnlyTheIdentificationButtonEnabled)
{
    FakeHost host;
    PollActive = false;
    // The factory must return a TOlvin_3m for this kind; otherwise the cast below gives null.
    std::unique_ptr<TDevicePanel> made = panels::CreatePanel(devices::TDeviceKind::Olvin3M, host);
    auto* panel = qobject_cast<TOlvin_3m*>(made.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "Olvin_3m");
    EXPECT_EQ(panel->windowTitle(), "Ольвин 3М");
    EXPECT_EQ(panel->findChild<ui::TMaskEdit*>("MaskEdit23"), panel->MaskEdit23);
    EXPECT_EQ(panel->findChild<QLineEdit*>("Edit14"), panel->Edit14);
    // The seven command buttons follow polling: they are disabled while idle, enabled by StartPoll
    // and disabled again by StopPoll. Button5 stays enabled in each of these states.
    const QList<QPushButton*> commands = {panel->Button1, panel->Button2, panel->Button3, panel->Button4,
                                          panel->Button6, panel->Button7, panel->Button8};
    auto enabled = [&] {
        QList<bool> states;
        for (QPushButton* b : commands)
            states << b->isEnabled();
        return states;
    };
    EXPECT_EQ(enabled(), QList<bool>(7, false));
    EXPECT_TRUE(panel->Button5->isEnabled());
    EXPECT_TRUE(panel->Memo1->toPlainText().isEmpty());
    PollActive = true;
    DeviceNumber = "001";
    panel->StartPoll();
    EXPECT_EQ(enabled(), QList<bool>(7, true));
    panel->StopPoll();
    EXPECT_EQ(enabled(), QList<bool>(7, false));
    EXPECT_TRUE(panel->Button5->isEnabled());
    PollActive = false;
    DeviceNumber.clear();
}

// ---------------------------------------------------------------- identification

const QByteArray kIdentification = WithSum("~017A1234Olvin-3M v2.07 12.03.2019 build 5");
// The 017 after the tilde gives the number line. The four characters after A appear reversed as
// the password. The version keeps 28 characters of the text, so build 5 is cut to bu.
const QStringList kIdentificationLog = {"Номер 017", "Пароль 4321", "Версия Olvin-3M v2.07 12.03.2019 bu"};

TEST_F(Olvin3m, IdentificationWhilePollingLogsThreeLinesAndPollingGoesOn)
{
    // While polling, #OVA waits for the answer to the outstanding poll, and the identification
    // answer is then followed by a poll.
    Panel->Button5->click();
    Host.Sent.clear();
    Respond(StatusFrame({}));
    EXPECT_EQ(Host.Sent, QByteArrayList{MakeFrame("#OVA")});
    Respond(kIdentification);
    EXPECT_EQ(LogTexts(Host.Log), kIdentificationLog);
    EXPECT_TRUE(PollActive);
    EXPECT_EQ(Host.Sent.last(), kPoll);

    // Taken whatever its checksum; a short one gives what it carries.
    Host.Log.clear();
    // The trailing zz is not checked as a sum, and the same three lines are logged. With 12zz the
    // password shows 21, and with zz alone it is empty, so the last two characters are dropped
    // before the fields are read.
    Respond("~017A1234Olvin-3M v2.07 12.03.2019 build 5zz");
    EXPECT_EQ(LogTexts(Host.Log), kIdentificationLog);
    Host.Log.clear();
    Respond("~017A12zz");
    Respond("~017Azz");
    EXPECT_EQ(LogTexts(Host.Log),
              QStringList({"Номер 017", "Пароль 21", "Версия ", "Номер 017", "Пароль ", "Версия "}));
    // One #OVA plus one poll after each of the four identification answers.
    EXPECT_EQ(Host.Sent.size(), 5);
    EXPECT_TRUE(PollActive);
}

TEST(Olvin3mIdle, IdentificationFromIdleIsOneExchange)
{
    FakeHost host;
    MessageRecorder messages;
    PollActive = false;
    DeviceNumber.clear();
    // Built with polling off and no device number, so the identification button runs a single
    // exchange instead of queuing into a poll.
    TOlvin_3m panel(host);
    // No port chosen: the beep and the message, nothing else.
    host.PortChosen = false;
    panel.Button5->click();
    EXPECT_EQ(messages.Texts, QStringList{"Не выбран порт"});
    EXPECT_EQ(messages.Beeps, 1);
    EXPECT_FALSE(PollActive);
    EXPECT_TRUE(panel.FPendingRequest.isEmpty());

    host.PortChosen = true;
    // With a port chosen, the press turns polling on for this exchange only, sets FIdentifyOnly
    // and sends #OVA at once.
    panel.Button5->click();
    EXPECT_TRUE(PollActive);
    EXPECT_TRUE(panel.FIdentifyOnly);
    EXPECT_EQ(host.Sent, QByteArrayList{MakeFrame("#OVA")});
    panel.Button5->click(); // pressed again before the answer: still one exchange
    // HandleResponse is called directly. The answer logs the three lines, then turns polling and
    // FIdentifyOnly back off.
    panel.HandleResponse(kIdentification);
    EXPECT_FALSE(PollActive);
    EXPECT_FALSE(panel.FIdentifyOnly);
    EXPECT_EQ(LogTexts(host.Log), kIdentificationLog);
    EXPECT_EQ(host.Sent.size(), 1);

    // No answer: after the engine's retries the exchange ends, nothing empty goes out.
    panel.Button5->click();
    // Losing the link shows the no-link text and ends the exchange without sending anything more,
    // leaving two #OVA frames in all and the one port message.
    panel.LinkLost();
    EXPECT_EQ(panel.Edit4->text(), "НЕТ СВЯЗИ");
    EXPECT_FALSE(PollActive);
    EXPECT_FALSE(panel.FIdentifyOnly);
    EXPECT_EQ(host.Sent, QByteArrayList(2, MakeFrame("#OVA")));
    EXPECT_EQ(messages.Texts.size(), 1);

    // A panel that never polled has nothing to send even with polling on.
    PollActive = true;
    panel.SendNext();
    EXPECT_EQ(host.Sent.size(), 2);
    PollActive = false;
}

TEST_F(Olvin3m, IdentificationFromIdleAfterPollingDoesNotResumePolling)
{
    // The fixture's poll is stopped first, so this identification runs from idle and must not
    // restart the earlier polling.
    Panel->StopPoll();
    PollActive = false;
    Host.Sent.clear();
    Panel->Button5->click();
    Panel->LinkLost();
    EXPECT_FALSE(PollActive);
    // After the exchange ends, SendNext sends nothing: the old poll is not resumed.
    Panel->SendNext();
    EXPECT_EQ(Host.Sent, QByteArrayList{MakeFrame("#OVA")});
    // Any answer ends it too.
    Panel->Button5->click();
    // A status answer to #OVA ends the exchange just as an identification answer would.
    Respond(StatusFrame({}));
    EXPECT_FALSE(PollActive);
    EXPECT_EQ(Host.Sent, QByteArrayList(2, MakeFrame("#OVA")));
}

// ---------------------------------------------------------------- settings

TEST_F(Olvin3m, SettingsAnswerFillsTheFieldsShownInTheirMasks)
{
    // Button6 only queues the u request. The answer to the outstanding poll is what sends it.
    Panel->Button6->click();
    EXPECT_EQ(Panel->FPendingRequest, MakeFrame("#OV3001u"));
    Respond(kSettingsAnswer);
    // Field values as their masks show them: 160 becomes 1,60 and 020 becomes 02,0. Field 22 holds
    // the single 3 and field 23 the eight-digit counter.
    const std::pair<ui::TMaskEdit*, const char*> shown[] = {
        {Panel->MaskEdit1, "100"},   {Panel->MaskEdit5, "005"}, {Panel->MaskEdit8, "1,60"},
        {Panel->MaskEdit12, "02,0"}, {Panel->MaskEdit14, "05"}, {Panel->MaskEdit15, "3"},
        {Panel->MaskEdit19, "001"},  {Panel->MaskEdit22, "3"},  {Panel->MaskEdit23, "00012345"}};
    for (const auto& [field, text] : shown)
        EXPECT_EQ(field->EditText(), text) << field->objectName().toStdString();

    // Emptied first: a short answer leaves the later fields empty; a character the
    // mask does not take ends what its field shows.
    Respond(WithSum("~001u1a3060080"));
    EXPECT_EQ(Panel->MaskEdit1->EditText(), "1**");
    EXPECT_EQ(Panel->MaskEdit3->EditText(), "080");
    EXPECT_EQ(Panel->MaskEdit4->EditText(), "***");
    EXPECT_EQ(Panel->MaskEdit23->EditText(), "********");
    // 61 of the 62 payload characters: field 22 still reads 3, but only seven digits remain for
    // field 23, so it stays wholly empty.
    Respond(WithSum("~001u" + kSettingsPayload.left(61))); // the meter one digit short
    EXPECT_EQ(Panel->MaskEdit22->EditText(), "3");
    EXPECT_EQ(Panel->MaskEdit23->EditText(), "********");
}

TEST_F(Olvin3m, RowsCarryTheirCaptionsUnitsAndMasks)
{
    // Finds the grid row that holds the field and returns the labels in columns 0 and 2 of that
    // row, the caption and the unit.
    auto unitOf = [&](ui::TMaskEdit* field) {
        auto* grid = qobject_cast<QGridLayout*>(Panel->ScrollBox1->widget()->layout());
        int row = 0, column = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rs, &cs);
        return std::pair{qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->text(),
                         qobject_cast<QLabel*>(grid->itemAtPosition(row, 2)->widget())->text()};
    };
    EXPECT_EQ(unitOf(Panel->MaskEdit1),
              std::pair(QStringLiteral("Предел измерения токовых трансформаторов"), QString(QLatin1String("A."))));
    // QChar(0x410) is the Cyrillic capital A, so this unit is checked as a different character
    // from the Latin A of the first row.
    EXPECT_EQ(unitOf(Panel->MaskEdit5).second, QString(QChar(0x410)) + QStringLiteral("/сек"));
    EXPECT_EQ(unitOf(Panel->MaskEdit22), std::pair(QStringLiteral("Скорость обмена по RS485"), QString()));
    EXPECT_EQ(Panel->MaskEdit8->EditMask(), "9,99;0;*");
    EXPECT_EQ(Panel->MaskEdit13->EditMask(), "99,9;0;*");
    EXPECT_EQ(Panel->MaskEdit23->EditMask(), "99999999;0;*");
    // Field 22 is disabled, consistent with it being neither validated nor written.
    EXPECT_FALSE(Panel->MaskEdit22->isEnabled());
    EXPECT_TRUE(Panel->MaskEdit21->isEnabled());
}

TEST_F(Olvin3m, ValidationStopsAtTheFirstFieldThatIsNotWholeDigits)
{
    // The window is shown and made active so the test can check that focus moves to the failing
    // field.
    Panel->resize(kPanelArea);
    Panel->show();
    Panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Panel.get()));
    struct Row {
        ui::TMaskEdit* field;
        const char* value;
        ui::TMaskEdit* failing; // nullptr: the sequence starts
        ui::TMaskEdit* laterFault = nullptr;
    };
    // MaskEdit14 is checked before MaskEdit15. Partial values fail as well: two digits in a
    // three-place mask, or a blank between digits.
    const Row rows[] = {
        {Panel->MaskEdit14, "1", Panel->MaskEdit14, Panel->MaskEdit15},
        {Panel->MaskEdit9, "12", Panel->MaskEdit9},  // shows 1,2*
        {Panel->MaskEdit3, "1 3", Panel->MaskEdit3}, // an empty place inside
        {Panel->MaskEdit23, "1234567", Panel->MaskEdit23},
        {Panel->MaskEdit1, "", Panel->MaskEdit1},
        {Panel->MaskEdit22, "", nullptr}, // never written, never checked
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field->objectName().toStdString() + " " + row.value);
        // Fresh valid settings for every row, so only the field that the row sets is wrong.
        Respond(kSettingsAnswer);
        if (row.laterFault) // not looked at: the first fault is the one told
            row.laterFault->Clear();
        row.field->SetText(QString::fromLatin1(row.value));
        Panel->FPendingRequest.clear();
        // FWriteStep 7 and the status text are planted so the test can tell the outcome. A
        // rejected press leaves both alone; an accepted one sets the step to 1 and clears the
        // status.
        Panel->FWriteStep = 7;
        Host.Status = "как было";
        messages.Texts.clear();
        messages.Beeps = 0;
        Panel->Button7->click();
        if (!row.failing) {
            EXPECT_TRUE(messages.Texts.isEmpty());
            EXPECT_EQ(Host.Status, "");
            EXPECT_EQ(Panel->FWriteStep, 1);
            EXPECT_EQ(Panel->FPendingRequest, kWriteSteps[0]);
            continue;
        }
        EXPECT_EQ(messages.Texts, QStringList{"Ошибка. Уставка введена не правильно."});
        EXPECT_EQ(messages.Beeps, 1);
        EXPECT_TRUE(row.failing->hasFocus());
        EXPECT_TRUE(Panel->FPendingRequest.isEmpty());
        EXPECT_EQ(Panel->FWriteStep, 7);
        EXPECT_EQ(Host.Status, "как было");
    }
}

TEST_F(Olvin3m, WriteSequenceSendsEveryStepInOrderThenReadsBack)
{
    // The press that starts the write clears any status text.
    Host.Status = "Опрос текущего состояния включен";
    StartWrite();
    EXPECT_EQ(Host.Status, "");
    // Edits during the sequence do not go out: the values checked at the press do.
    Panel->MaskEdit10->SetText("999");
    Panel->MaskEdit23->SetText("1");
    // Answers the poll that was outstanding at the press, which sends step 1.
    Respond(StatusFrame({}));
    for (int step = 1; step <= 21; ++step) {
        ASSERT_EQ(Panel->FWriteStep, step);
        Respond(kStepAnswer);
        EXPECT_EQ(Host.Status, "") << step;
    }
    EXPECT_EQ(Host.Sent, kWriteSteps);
    Respond(WithSum("~001I"));
    EXPECT_EQ(Host.Status, " УСТАВКИ УСТАНОВЛЕННЫ ");
    EXPECT_EQ(Host.Sent.last(), MakeFrame("#OV3001u"));
    // The read-back overwrites the edited 999 with the unit's 450. FWriteStep stays at 22 after
    // the sequence.
    Respond(kSettingsAnswer);
    EXPECT_EQ(Panel->MaskEdit10->Text(), "450");
    EXPECT_EQ(Panel->FWriteStep, 22);
    // A "U" after the sequence queues nothing.
    Respond(kStepAnswer);
    Respond(kStepAnswer);
    // Entries 0 to 21 are the steps and entry 22 is the u read-back. From 23 on, the answer to u
    // and the two stray U frames each bring only a poll.
    EXPECT_EQ(Host.Sent.mid(23), QByteArrayList({kPoll, kPoll, kPoll}));
    EXPECT_EQ(Host.Status, " УСТАВКИ УСТАНОВЛЕННЫ ");
}

TEST_F(Olvin3m, AStrayAnswerStartsNoWrite)
{
    // Settings are in the fields but no write was pressed, so FWriteStep is 0.
    Respond(kSettingsAnswer);
    Host.Sent.clear();
    Respond(kStepAnswer); // never pressed: nothing of the fields goes out
    Respond(WithSum("~001I"));
    Respond(kSettingsAnswer);
    EXPECT_EQ(Host.Sent, QByteArrayList({kPoll, MakeFrame("#OV3001u"), kPoll}));
    EXPECT_EQ(Panel->FWriteStep, 0);
}

TEST_F(Olvin3m, ACutWriteSequenceIsToldAndNeverResumes)
{
    struct Row {
        const char* name;
        std::function<void()> cut;
        QByteArrayList sentAfter; // what goes out from the cut on
    };
    // An acknowledgement whose last character is swapped between '0' and '1', so it no longer
    // matches its sum.
    QByteArray badAnswer = WithSum("~001U");
    badAnswer[badAnswer.size() - 1] = badAnswer.at(badAnswer.size() - 1) == '0' ? '1' : '0';
    // Each row cuts the sequence after step 5 has gone out: a bad or wrong answer, a lost link, a
    // queued command taking the line, or polling stopped. sentAfter is what the cut itself sends.
    const Row rows[] = {
        {"an answer with a bad checksum", [&] { Respond(badAnswer); }, {kPoll}},
        {"an answer of another letter", [&] { Respond(StatusFrame({})); }, {kPoll}},
        {"the link lost", [&] { Panel->LinkLost(); }, {kPoll}},
        {"the motor stopped",
         [&] {
             Panel->Button2->click();
             Respond(kStepAnswer);
         },
         {MakeFrame("#OV3001w")}},
        {"statistics asked for",
         [&] {
             Panel->Button8->click();
             Respond(kStepAnswer);
         },
         {MakeFrame("#OV3001t")}},
        {"Стоп of the main window",
         [&] {
             Panel->StopPoll();
             PollActive = false;
             Respond(kStepAnswer);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Polling is turned on again for every row because the last row stops it.
        PollActive = true;
        Panel->StartPoll();
        StartWrite();
        RunToStep(5);
        Host.Sent.clear();
        row.cut();
        // The cut is reported once, with the step that was on the line: 5 of 22.
        EXPECT_EQ(Host.Status, "Запись уставок прервана на шаге 5 из 22: записаны не все уставки");
        // A late "U" moves nothing on.
        Respond(kStepAnswer);
        // With polling on, the late answer brings only a poll; after the stop it brings nothing.
        if (PollActive)
            EXPECT_EQ(Host.Sent, row.sentAfter + QByteArrayList{kPoll});
        else
            EXPECT_TRUE(Host.Sent.isEmpty());
        // The step counter is left at 5 rather than reset.
        EXPECT_EQ(Panel->FWriteStep, 5);
    }
}

TEST_F(Olvin3m, AStopBeforeTheFirstStepGoesOutTellsTheCutAndDropsIt)
{
    StartWrite();
    // Stopping the motor before step 1 has gone out cuts the sequence at step 1. The next answer
    // then sends w, not U01.
    Panel->Button2->click();
    EXPECT_EQ(Host.Status, "Запись уставок прервана на шаге 1 из 22: записаны не все уставки");
    Respond(StatusFrame({}));
    EXPECT_EQ(Host.Sent, QByteArrayList{MakeFrame("#OV3001w")});
}

TEST_F(Olvin3m, APressDuringTheSequenceRestartsItWithoutLosingAStep)
{
    StartWrite();
    RunToStep(5);
    // A new value for field 1, then a second press while step 5 is still on the line.
    Panel->MaskEdit1->SetText("200");
    Panel->Button7->click();
    EXPECT_EQ(Host.Status, "");
    Host.Sent.clear();
    Respond(kStepAnswer); // the answer to the old step 5
    Respond(kStepAnswer);
    // The answer to the old step 5 starts the new sequence with U01 carrying 200, and the next
    // answer sends U02, so no step is sent twice.
    EXPECT_EQ(Host.Sent, QByteArrayList({MakeFrame("#OV3001U01200"), kWriteSteps[1]}));
}

// ---------------------------------------------------------------- statistics

const QByteArray kStatisticsAnswer = WithSum("~001t"
                                             "123404560789"
                                             "041204390441"
                                             "100010071014"
                                             "231229232"
                                             "208211209"
                                             "0395"
                                             "0180"
                                             "0142"
                                             "0095"
                                             "0"
                                             "3"
                                             "10"
                                             "00012345");

TEST_F(Olvin3m, StatisticsLinesWithTheTimeOfTheAnswer)
{
    // The clock is fixed so the time line is known: 09:05:07.
    ui::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); });
    Panel->Memo1->setPlainText("прежнее");
    // The press empties the memo at once, before any answer. The t request goes out after the
    // answer to the outstanding poll.
    Panel->Button8->click();
    EXPECT_TRUE(Panel->Memo1->toPlainText().isEmpty());
    Respond(StatusFrame({}));
    EXPECT_EQ(Host.Sent.last(), MakeFrame("#OV3001t"));
    Respond(kStatisticsAnswer);
    // Currents such as 1234 become 123.4, with a dot and a leading blank. Pressure 0395 becomes
    // 03.95 and level 0142 becomes 014.2. Voltages are shown as sent, and loop digit 0 gives the
    // closed text.
    const QStringList expected = {
        "Время получения статистики 09:05:07",
        "",
        "Максималиное значение тока по фазам А,В,С",
        " 123.4  045.6  078.9",
        "Минимальное значение тока по фазам А,В,С",
        " 041.2  043.9  044.1",
        "Интегральная сумма тока по фазам А,В,С",
        " 100.0  100.7  101.4",
        "Максималиное значение напряжения по фазам А,В,С",
        " 231  229  232",
        "Минимальное значение напряжения по фазам А,В,С",
        " 208  211  209",
        "Максималиное значение давления - 03.95",
        "Минимальное значение давления - 01.80",
        "Максималиное значение уровня - 014.2",
        "Минимальное значение уровня - 009.5",
        "Охранный шлейф - БЫЛ ЗАКРЫТ",
        "Количество оставшихся перезапусков - 3",
        "Время до следующего перезапуска - 10",
        "Значение накопительного счётчика воды",
        "00012345",
    };
    EXPECT_EQ(Lines(Panel->Memo1), expected);

    // A second answer adds a second block with its own time; an opened loop reads so.
    ui::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 6, 0)); });
    // Index 75 is the loop digit: after ~001t come three 12-digit current groups, two 9-digit
    // voltage groups and four 4-digit values, so 5 + 36 + 18 + 16 = 75. The last two characters
    // are removed and WithSum is applied again to the edited body.
    QByteArray opened = kStatisticsAnswer.chopped(2);
    opened[75] = '7';
    Respond(WithSum(opened));
    const QStringList lines = Lines(Panel->Memo1);
    ASSERT_EQ(lines.size(), 42);
    EXPECT_EQ(lines[21], "Время получения статистики 09:06:00");
    EXPECT_EQ(lines[37], "Охранный шлейф - БЫЛ ОТКРЫТ");
}

// The memo is shorter than the statistics: it shows their first line, the
// time, and after a second answer the first line of that one.
TEST_F(Olvin3m, StatisticsOpenAtTheirFirstLine)
{
    Panel->resize(kPanelArea);
    Panel->PageControl1->setCurrentWidget(Panel->TabSheet2);
    Panel->show();
    // Processes pending events so any scrolling has taken place, then reads the text of the block
    // at the memo's top-left corner.
    const auto topLine = [this] {
        QCoreApplication::processEvents();
        return Panel->Memo1->cursorForPosition(QPoint(1, 1)).block().text().toStdString();
    };
    for (const QTime time : {QTime(9, 5, 7), QTime(9, 6, 0)}) {
        SCOPED_TRACE(time.toString().toStdString());
        ui::SetClock([time] { return QDateTime(QDate(2026, 3, 4), time); });
        Respond(kStatisticsAnswer);
        // The content is taller than the view, so the top line shows where the memo was scrolled.
        ASSERT_GT(Panel->Memo1->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(topLine(), "Время получения статистики " + time.toString("hh:mm:ss").toStdString());
    }
    // Opened on the settings page, the statistics page shows them from the top too.
    Panel->Button8->click();
    Panel->PageControl1->setCurrentWidget(Panel->TabSheet1);
    Respond(StatusFrame({}));
    Respond(kStatisticsAnswer);
    Panel->PageControl1->setCurrentWidget(Panel->TabSheet2);
    EXPECT_EQ(topLine(), "Время получения статистики 09:06:00");
}

TEST_F(Olvin3m, StatisticsThatCannotBeTakenOrAreShortShowNothingUncarried)
{
    ui::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)); });
    Panel->Button8->click();
    // The last character is replaced by x, so the frame no longer matches its sum. It is rejected
    // and the memo stays empty.
    Respond(kStatisticsAnswer.chopped(1) + "x");
    EXPECT_TRUE(Panel->Memo1->toPlainText().isEmpty());
    // Ends inside the highest level.
    Respond(WithSum(kStatisticsAnswer.left(69)));
    const QStringList lines = Lines(Panel->Memo1);
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[13], "Минимальное значение давления - 01.80");
    EXPECT_EQ(lines[14], "Максималиное значение уровня - ");
    EXPECT_EQ(lines[16], "Охранный шлейф - ");
    EXPECT_EQ(lines[20], "");
}

} // namespace

// ---------------------------------------------------------------- layout

TEST_F(Olvin3m, EverythingFitsTheChildArea)
{
    // Sized to the child area and shown, so the layout is actually computed.
    Panel->resize(kPanelArea);
    Panel->show();
    // The longest texts of the status side and every settings field filled.
    Respond(StatusFrame({'S', "9999", "9999", "9999", '1', 0x8D, '1'}));
    Respond(kSettingsAnswer);
    Respond(kStatisticsAnswer);
    // Confirms that the S state really put its text in Edit4 before sizes are judged.
    ASSERT_EQ(Panel->Edit4->text(), "Отключение по сухому ходу");
    for (QWidget* page : {Panel->TabSheet1, Panel->TabSheet2}) {
        SCOPED_TRACE(page->objectName().toStdString());
        Panel->PageControl1->setCurrentWidget(page);
        // Delivers the layout work posted by the page switch before sizes are checked.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(Panel->size(), kPanelArea);
        EXPECT_EQ(ClippedWidgets(*Panel).join(QLatin1Char('\n')).toStdString(), "");
    }
    // Each bubbling code with a known text is set into Edit14 directly. The edit must stay at
    // least 8 pixels wider than that text.
    for (const unsigned char code : {0x80, 0x8C, 0x8D, 0x91, 0xA0, 0xAD}) {
        Panel->Edit14->setText(*olvin3m::BubblingText(code));
        EXPECT_EQ(ClippedWidgets(*Panel).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_GE(Panel->Edit14->width() - 8,
                  QFontMetrics(Panel->Edit14->font()).horizontalAdvance(Panel->Edit14->text()));
    }
}
