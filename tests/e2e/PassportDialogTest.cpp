// The window's "Паспорт уставок" against the simulated units, requests going
// out in place of the panel's status requests.
#include "support/FileCopy.h"
#include "support/ProgramFixture.h"

#include "app/PassportDialog.h"
#include "ui/LogView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

using devices::TDeviceKind;

// Test fixture for the passport dialog. Each test opens the dialog on one simulated unit through
// Open, runs its buttons through Run, and reads the outcome from the table through Rows and from
// the outgoing log through Requests.
class PassportDialogTest : public ProgramTest {
protected:
    // Starts the program for the given model and its simulator, then opens the dialog from the
    // service menu. Most tests use the default "--fast" arguments; some tests add options that
    // make the simulator misbehave.
    void Open(TDeviceKind kind, const QStringList& simArgs = {"--fast"})
    {
        Start(devices::KindIndex(kind), simArgs);
        // The passport entry is installed before the menu is searched, because the action is found
        // only by the prefix of its caption.
        InstallPassport(*form);
        // The service menu holds the trends and the value log besides.
        QAction* passport = nullptr;
        // If several actions match, the last match is kept; if none matches, passport stays null
        // and the assertion below stops Open.
        for (QAction* action : form->ServiceMenu->actions())
            if (action->text().startsWith("Паспорт уставок"))
                passport = action;
        ASSERT_NE(passport, nullptr);
        passport->trigger();
        // findChild finds the dialog only because it is created as a child of the form; it takes
        // the first such child.
        dialog = form->findChild<TPassportDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Replaces the question box with a hook, so no modal question blocks the test. Each
        // question is recorded in Questions. The reply is whatever Answer holds when the question
        // is asked, so a test can change Answer between runs.
        dialog->Confirm = [this](const QString& question) {
            Questions << question;
            return Answer;
        };
    }
    QString Path(const QString& name) const { return QDir(Dir.path()).filePath(name); }
    // Starts one operation and waits until the dialog reports it has finished. Returns false if
    // WaitFor gives up while the operation is still running.
    bool Run(QPushButton* button, const QString& file)
    {
        // The file field is filled before the click, so the run started by the click uses this
        // file.
        dialog->FileEdit->setText(file);
        button->click();
        return WaitFor([&] { return !dialog->Running(); });
    }
    // The captions of the rows whose result is given.
    QStringList Rows(const QString& result) const
    {
        // Column 4 holds the result text and column 0 the caption. Matching is exact, so a row is
        // counted under one result only.
        QStringList captions;
        for (int r = 0; r < dialog->Table->rowCount(); ++r)
            if (dialog->Table->item(r, 4)->text() == result)
                captions << dialog->Table->item(r, 0)->text();
        return captions;
    }
    // A request stored as a panel button stores it, and its answer come.
    void ChangeOnTheUnit(const QByteArray& body)
    {
        // Changes one setting on the unit by putting a frame into the panel's request slot, as a
        // panel button would. It then waits for two more answers than it saw before, so the
        // change's answer has come whichever way it falls between status answers. Example: 40
        // answers before means it waits for 42.
        const int answers = form->Engine().ResponseCount();
        form->CurrentPanel()->FPendingRequest = devices::MakeFrame(body);
        ASSERT_TRUE(WaitFor([&] { return form->Engine().ResponseCount() >= answers + 2; }));
    }
    // The requests of the log, without the status requests' neighbours checked here.
    QStringList Requests() const
    {
        // Outgoing requests are the log lines that begin with '#'; all other log lines are
        // ignored.
        QStringList requests;
        for (const QString& line : form->Memo1->toPlainText().split('\n'))
            if (line.startsWith('#'))
                requests << line;
        return requests;
    }

    TPassportDialog* dialog = nullptr;
    QStringList Questions;
    bool Answer = true;
};

// Each model: save, one setting changed on the unit, compare names exactly
// it, write puts it back and each setting is read back as written.
TEST_F(PassportDialogTest, SaveCompareAndWriteBackThroughThePanelsSlot)
{
    // For one model: Change is a frame body that alters one setting on the unit, Caption is the
    // row that comparison must flag, and Settings is how many settings a save stores.
    struct Row {
        TDeviceKind Kind;
        QByteArray Change;
        QString Caption;
        int Settings;
    };
    const Row rows[] = {
        {TDeviceKind::Selta, "#SLT001B1", "Сигнал аварии", 9},
        {TDeviceKind::Olvin3M, "#OV3001U05009", "Чувствительность к перегрузке", 23},
        {TDeviceKind::Torvis, "#TRV001U3108020.0000.0018.0001.0", "Канал 3: Тип датчика", 56},
    };
    // Each model gets a fresh program. TearDown ends the one left over from the previous iteration
    // before Open starts the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(devices::KindListName(row.Kind).toStdString());
        TearDown();
        Open(row.Kind);
        const QString file = Path("passport.json");
        ASSERT_TRUE(Run(dialog->SaveButton, file));
        EXPECT_EQ(dialog->SummaryLabel->text(),
                  QStringLiteral("Уставок сохранено: %1, в файл %2").arg(row.Settings).arg(file));
        ASSERT_TRUE(QFile::exists(file));
        // Polling went on: the status request stood between two requests of the passport.
        const QStringList sent = Requests();
        // Matches the status request: '#', letters or digits, then "001T" and exactly two more
        // characters.
        const QRegularExpression status("^#[A-Z0-9]+001T..$");
        // For every request that is not a status request, the next request must be one. So two
        // passport requests never go out back to back. For example, status, passport, status
        // passes, but passport, passport fails at the second.
        for (int i = 1; i < sent.size(); ++i) {
            if (!sent[i - 1].contains(status)) {
                EXPECT_TRUE(sent[i].contains(status)) << sent[i - 1].toStdString();
            }
        }

        ChangeOnTheUnit(row.Change);
        ASSERT_TRUE(Run(dialog->CompareButton, file));
        // After one change, exactly one row differs and the rest match. For Selta that is 1
        // differing row and 9 − 1 = 8 matching rows.
        EXPECT_EQ(Rows("отличается"), QStringList{row.Caption});
        EXPECT_EQ(Rows("совпадает").size(), row.Settings - 1);
        EXPECT_EQ(dialog->SummaryLabel->text(),
                  QStringLiteral("Отличаются от файла уставок: 1 из %1").arg(row.Settings));

        ASSERT_TRUE(Run(dialog->WriteButton, file));
        // Olvin3M has one read-only setting: of its 23 settings, 22 must be confirmed and 1
        // reported as read-only. The other models have none.
        const int readOnly = row.Kind == TDeviceKind::Olvin3M ? 1 : 0;
        EXPECT_EQ(Rows("записано и подтверждено").size(), row.Settings - readOnly);
        EXPECT_EQ(Rows("только чтение").size(), readOnly);
        // The write must raise no message box and must leave polling running.
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
        EXPECT_TRUE(PollActive);
    }
}

// The unit refuses one write; then "Стоп" in the middle of a write.
TEST_F(PassportDialogTest, RefusedWriteAndStopAreToldSettingBySetting)
{
    // The simulator is told to refuse one write, so exactly one setting must end as not written.
    Open(TDeviceKind::Olvin3M, {"--fast", "--refuse-write", "U05"});
    const QString file = Path("ov3.json");
    ASSERT_TRUE(Run(dialog->SaveButton, file));
    ASSERT_TRUE(Run(dialog->WriteButton, file));
    EXPECT_EQ(Rows("не записано"), QStringList{"Чувствительность к перегрузке"});
    // 21 confirmed + 1 not written + 1 read-only = the 23 settings of this model.
    EXPECT_EQ(Rows("записано и подтверждено").size(), 21);
    EXPECT_EQ(dialog->SummaryLabel->text(),
              "Записано и подтверждено: 21, записано, но прочитано другое: 0, не записано: 1");

    // This write is started without Run, so the test can press "Стоп" while it is still going,
    // once progress reaches step 3.
    dialog->FileEdit->setText(file);
    dialog->WriteButton->click();
    ASSERT_TRUE(WaitFor([&] { return dialog->Progress->value() >= 3; }));
    form->Button1->click(); // "Стоп"
    // Checked with no wait: the stop takes effect inside the click.
    EXPECT_FALSE(dialog->Running());
    EXPECT_TRUE(dialog->SummaryLabel->text().startsWith("Прервано на шаге "))
        << dialog->SummaryLabel->text().toStdString();
    EXPECT_TRUE(dialog->SummaryLabel->text().contains("): опрос остановлен кнопкой «Стоп»; записей, подтверждённых "
                                                      "устройством до этого: "));
    // The interruption is reported once, as a message identical to the summary label.
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages.first(), dialog->SummaryLabel->text());
    EXPECT_EQ(Rows("записано и подтверждено").size(), 0);
    // After the stop, the panel's request slot must be empty, so no request of the write is left
    // to go out.
    EXPECT_TRUE(form->CurrentPanel()->FPendingRequest.isEmpty());
}

// A unit that falls silent mid-write: the step is told and nothing more of ours goes out.
TEST_F(PassportDialogTest, LostLinkIsToldWithItsStep)
{
    // The simulator stops answering from some point in the write. The expected message names step
    // 3 of 6 and 2 confirmed writes.
    Open(TDeviceKind::Selta, {"--fast", "--silent-from", "D2"});
    const QString file = Path("slt.json");
    ASSERT_TRUE(Run(dialog->SaveButton, file));
    ASSERT_TRUE(Run(dialog->WriteButton, file));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages.first(), "Прервано на шаге 3 из 6 (запись типа датчика и предела канала 2): связь потеряна: " +
                                    LossCauseText(TLinkLossCause::NoAnswer) +
                                    "; записей, подтверждённых устройством до этого: 2");
    // The 4 + 2 + 3 rows account for all 9 Selta settings.
    EXPECT_EQ(Rows("записано, не проверено").size(), 4);
    EXPECT_EQ(Rows("неизвестно: запись прервана").size(), 2);
    EXPECT_EQ(Rows("не записано").size(), 3);
}

// What cannot be done is refused before anything of the passport is sent.
TEST_F(PassportDialogTest, RefusalsSendNothing)
{
    Open(TDeviceKind::Torvis);
    const QString trv = Path("trv.json");
    // Saved with calibration included, so the file also carries the calibration settings that a
    // later write must ask about.
    dialog->CalibrationBox->setChecked(true);
    ASSERT_TRUE(Run(dialog->SaveButton, trv));
    dialog->CalibrationBox->setChecked(false);
    const QString slt = Path("slt.json");
    // A passport file for the Selta model, written by hand, to be offered to the Torvis dialog.
    QFile other(slt);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(R"({"passport": "zorvex-settings", "format": 1, "model": "SLT", "address": "001",
        "saved": "2026-05-14T10:22:03", "settings": [
        {"key": "ch1_sensor", "value": "0-5 мА"}, {"key": "ch1_limit", "value": 1.60},
        {"key": "ch1_maximum", "value": 400}, {"key": "ch1_minimum", "value": 50},
        {"key": "ch2_sensor", "value": "4-20 мА"}, {"key": "ch2_limit", "value": 1.00},
        {"key": "ch2_maximum", "value": 480}, {"key": "ch2_minimum", "value": 200},
        {"key": "alarm_mode", "value": "Нормально выключен"}]})");
    other.close();
    const QString wide = Path("wide.json");
    // One calibration value becomes 8500, outside the 0–999 range that the expected refusal names.
    ASSERT_TRUE(CopyReplacing(trv, wide, "\"value\": 850", "\"value\": 8500"));
    // Counts the Torvis log lines matching this pattern before the refusals. The final check shows
    // that none of them added any.
    const int before = int(Requests().filter(QRegularExpression("^#TRV001[UD]")).size());
    struct Row {
        QPushButton* Button;
        QString File;
        bool Calibration;
        bool Answer;
        QString Message;
    };
    // Three refusals: a file from another model, a value out of range, and calibration declined
    // through Answer being false.
    const Row rows[] = {
        {dialog->WriteButton, slt, false, true,
         "Файл снят с модели «Сельта», а выбрана «ТОРВИС»: сравнение и запись невозможны"},
        {dialog->CompareButton, wide, false, true,
         "Файл паспорта не принят, в устройство ничего не послано: уставка «Канал 1: Верхнее значение юстировки» "
         "(a1_calibration_upper): число вне пределов от 0 до 999"},
        {dialog->WriteButton, trv, true, false, "Заводская юстировка не подтверждена: ничего не записано"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Message.toStdString());
        // Messages, Questions, Answer and the calibration box are reset for each row, so every row
        // is judged on its own.
        Messages.clear();
        Questions.clear();
        Answer = row.Answer;
        dialog->CalibrationBox->setChecked(row.Calibration);
        ASSERT_TRUE(Run(row.Button, row.File));
        EXPECT_EQ(Messages, QStringList{row.Message});
    }
    // Only the calibration row asks anything; the other two refusals come before any question.
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions.first().contains("заводскую юстировку")) << Questions.first().toStdString();
    EXPECT_EQ(Requests().filter(QRegularExpression("^#TRV001[UD]")).size(), before);
    // Confirmed, the calibration is written with the rest.
    Answer = true;
    dialog->CalibrationBox->setChecked(true);
    ASSERT_TRUE(Run(dialog->WriteButton, trv));
    // 72 settings are confirmed with calibration, against 56 without it in the first test:
    // calibration adds 16.
    EXPECT_EQ(Rows("записано и подтверждено").size(), 72);

    // Button1 stops polling, so Compare must be refused with the prompt to press "Старт".
    form->Button1->click();
    Messages.clear();
    dialog->CompareButton->click();
    EXPECT_EQ(Messages, QStringList{"Опрос не запущен: нажмите «Старт». Уставки читаются и записываются вместо "
                                    "запросов опроса."});
}

} // namespace
