/*
 * Runs the settings passport: Save, Compare or Write checks the device and the file, then hands a
 * passport::TJob to Run. Run makes the dialog the form's exchange tap and puts requests one at a
 * time into the current panel's FPendingRequest slot, so each goes out in place of a status
 * request. TakeAnswer tells the answer to our request by the engine's last request, feeds it to
 * the job and queues the next one once the slot is free. CancelClick and ExchangeEnded cut the
 * job, and Finish unhooks the tap, writes the summary (and the file for Save) and drops FJob, so
 * Running() turns false. FRequest is the shared marker of which request is ours, whether queued or
 * on the line.
 */
#include "app/PassportDialog.h"

#include "app/Unit1.h"
#include "devices/Cp1251.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using passport::TOperation;
using passport::TOutcome;

// The order matches the header labels set in the constructor and the cells array in ShowTable.
// ColumnCount stays last because it sizes both the table and that array.
enum TColumn { ColCaption, ColUnit, ColFile, ColDevice, ColResult, ColumnCount };

// Rows a technician must look at.
const QColor Marked(255, 214, 214);

// Only the first character is raised. An empty text comes back unchanged, since text[0] would be
// out of range.
QString Capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// No is the default button, so Enter alone never replaces a file or writes the factory
// calibration.
bool AskTechnician(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(ui::AppTitle), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// Qt::Window gives the dialog its own top-level frame while the form stays its parent. That lets
// InstallPassport find it again with findChild.
TPassportDialog::TPassportDialog(TForm1& form) : QDialog(&form, Qt::Window), FForm(form)
{
    setObjectName(QStringLiteral("PassportDialog"));
    setWindowTitle(QStringLiteral("Паспорт уставок"));
    resize(760, 520);
    // The default answer comes from a Yes/No message box. Because Confirm is a plain
    // std::function, it can be swapped for a fixed answer.
    Confirm = [this](const QString& question) { return AskTechnician(this, question); };

    auto* column = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    FileCaption = new QLabel(QStringLiteral("Файл паспорта"), this);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    BrowseButton = new QPushButton(QStringLiteral("Выбрать…"), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    fileRow->addWidget(FileCaption);
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(BrowseButton);
    column->addLayout(fileRow);

    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setWordWrap(true);
    column->addWidget(FileLabel);

    auto* buttons = new QHBoxLayout;
    SaveButton = new QPushButton(QStringLiteral("Сохранить с устройства"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    CompareButton = new QPushButton(QStringLiteral("Сравнить с устройством"), this);
    CompareButton->setObjectName(QStringLiteral("CompareButton"));
    WriteButton = new QPushButton(QStringLiteral("Записать в устройство"), this);
    WriteButton->setObjectName(QStringLiteral("WriteButton"));
    CalibrationBox = new QCheckBox(QStringLiteral("и заводскую юстировку"), this);
    CalibrationBox->setObjectName(QStringLiteral("CalibrationBox"));
    CalibrationBox->setToolTip(QStringLiteral("ТОРВИС: верхнее и нижнее значения юстировки всех 8 каналов"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Cancel is enabled only while a job runs. SetRunning flips it against the other controls.
    CancelButton->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(SaveButton), static_cast<QWidget*>(CompareButton),
                       static_cast<QWidget*>(WriteButton), static_cast<QWidget*>(CalibrationBox)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    column->addLayout(buttons);

    auto* progressRow = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0..1 at value 0 shows an empty bar until ShowProgress sets the job's step count.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    StepLabel = new QLabel(this);
    StepLabel->setObjectName(QStringLiteral("StepLabel"));
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(StepLabel, 2);
    column->addLayout(progressRow);

    Table = new QTableWidget(0, ColumnCount, this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Уставка"), QStringLiteral("Ед."), QStringLiteral("Файл"),
                                      QStringLiteral("Устройство"), QStringLiteral("Итог")});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
    column->addWidget(Table, 1);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    column->addWidget(SummaryLabel);

    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(CompareButton, &QPushButton::clicked, this, [this] { CompareClick(); });
    connect(WriteButton, &QPushButton::clicked, this, [this] { WriteClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] {
        // The browser opens at the path already typed.
        const QString name = QFileDialog::getOpenFileName(this, windowTitle(), FileEdit->text(),
                                                          QStringLiteral("Паспорт уставок (*.json)"));
        if (!name.isEmpty())
            FileEdit->setText(name);
    });
}

TPassportDialog::~TPassportDialog()
{
    // Without a job there is no tap registered and no request of ours in the slot.
    if (!FJob)
        return;
    // Nothing of ours may go out once the dialog is gone.
    FForm.SetExchangeTap(nullptr);
    // The slot is cleared only while it still holds our request. A request the panel or technician
    // put there is left alone.
    if (TDevicePanel* panel = FForm.CurrentPanel(); panel && panel->FPendingRequest == FRequest)
        panel->FPendingRequest.clear();
}

void TPassportDialog::showEvent(QShowEvent* event)
{
    // The box is shown only for Torvis. CalibrationWanted reads isVisible, so a checked box that
    // is hidden asks for no calibration.
    CalibrationBox->setVisible(FForm.FDeviceKind == devices::TDeviceKind::Torvis);
    QDialog::showEvent(event);
}

bool TPassportDialog::Ready()
{
    // No second job while one runs. The buttons are disabled too, but these click methods are
    // public and can be called directly.
    if (Running())
        return false;
    const devices::TDeviceKind kind = FForm.FDeviceKind;
    CalibrationBox->setVisible(kind == devices::TDeviceKind::Torvis);
    if (kind == devices::TDeviceKind::None) {
        ui::ShowError(QStringLiteral("Не выбрано устройство"));
        return false;
    }
    if (!passport::ModelOf(kind)) {
        ui::ShowError(Capitalized(passport::NoSettingsText(kind).Ru));
        return false;
    }
    // Requests travel only in place of poll requests, so both an active poll and a panel whose
    // slot can be used are needed.
    if (!PollActive || !FForm.CurrentPanel()) {
        ui::ShowError(QStringLiteral("Опрос не запущен: нажмите «Старт». Уставки читаются и записываются вместо "
                                     "запросов опроса."));
        return false;
    }
    return true;
}

std::optional<passport::TPassport> TPassportDialog::ReadChosenFile()
{
    // With no path typed, an open dialog is offered. Closing it returns nullopt without any
    // message.
    if (FileEdit->text().isEmpty()) {
        const QString name =
            QFileDialog::getOpenFileName(this, windowTitle(), QString(), QStringLiteral("Паспорт уставок (*.json)"));
        if (name.isEmpty())
            return std::nullopt;
        FileEdit->setText(name);
    }
    QFile file(FileEdit->text());
    if (!file.open(QIODevice::ReadOnly)) {
        ui::ShowError(QStringLiteral("Файл паспорта %1 не читается: %2").arg(FileEdit->text(), file.errorString()));
        return std::nullopt;
    }
    // At most MaxFileSize + 1 bytes are read, so an oversize file reaches FromFile longer than the
    // limit instead of cut exactly to it.
    const passport::TFileRead read = passport::FromFile(file.read(passport::MaxFileSize + 1));
    if (!read.Passport) {
        ui::ShowError(QStringLiteral("Файл паспорта не принят, в устройство ничего не послано: %1").arg(read.Error.Ru));
        return std::nullopt;
    }
    // Settings are only comparable within one model, so a file from another kind is refused before
    // anything is sent.
    if (read.Passport->Kind != FForm.FDeviceKind) {
        ui::ShowError(QStringLiteral("Файл снят с модели «%1», а выбрана «%2»: сравнение и запись невозможны")
                          .arg(devices::KindListName(read.Passport->Kind), devices::KindListName(FForm.FDeviceKind)));
        return std::nullopt;
    }
    return read.Passport;
}

void TPassportDialog::SaveClick()
{
    if (!Ready())
        return;
    QString path = FileEdit->text();
    // A path picked in the save dialog is taken as it is. Only a typed path to an existing file is
    // asked about before replacing.
    if (path.isEmpty()) {
        const std::optional<QString> chosen =
            ui::ExecuteSaveDialog(QStringLiteral("*.json|*.json"), QStringLiteral("json"));
        if (!chosen)
            return;
        path = *chosen;
        FileEdit->setText(path);
    } else if (QFile::exists(path) && !Confirm(QStringLiteral("Файл %1 уже есть. Заменить его паспортом устройства %2?")
                                                   .arg(path, QString::fromLatin1(DeviceNumber)))) {
        return;
    }
    // The path is kept because the file is written in Finish, after the last answer. FFile is
    // reset so the file label clears during a Save.
    FSavePath = path;
    FFile.reset();
    Run(passport::TJob::Save(FForm.FDeviceKind, DeviceNumber, CalibrationWanted()));
}

// A hidden box counts as unchecked, even if it was ticked for an earlier Torvis.
bool TPassportDialog::CalibrationWanted() const { return CalibrationBox->isVisible() && CalibrationBox->isChecked(); }

void TPassportDialog::CompareClick()
{
    if (!Ready())
        return;
    // FFile is kept for the job's lifetime: ShowTable reads its Calibration flag during a Compare
    // and ShowFile shows its header.
    FFile = ReadChosenFile();
    if (!FFile)
        return;
    Run(passport::TJob::Compare(*FFile, DeviceNumber));
}

void TPassportDialog::WriteClick()
{
    if (!Ready())
        return;
    FFile = ReadChosenFile();
    if (!FFile)
        return;
    const bool calibration = CalibrationWanted();
    // PlanWrite checks the file against the device before any request. A non-empty Refusal stops
    // the write with nothing sent.
    const passport::TWritePlan plan = passport::PlanWrite(*FFile, DeviceNumber, calibration);
    if (!plan.Refusal.IsEmpty()) {
        ui::ShowError(
            QStringLiteral("Файл паспорта не принят, в устройство ничего не послано: %1").arg(plan.Refusal.Ru));
        return;
    }
    // Calibration needs a second, explicit Yes. A No ends the click with no job started.
    if (calibration && !Confirm(QStringLiteral("Записать в устройство %1 заводскую юстировку всех 8 каналов из файла?\n"
                                               "Это калибровка завода: неверная испортит все измерения.")
                                    .arg(QString::fromLatin1(DeviceNumber)))) {
        ui::ShowMessage(QStringLiteral("Заводская юстировка не подтверждена: ничего не записано"));
        return;
    }
    Run(passport::TJob::Write(*FFile, DeviceNumber, plan, calibration));
}

void TPassportDialog::CancelClick()
{
    if (!FJob)
        return;
    TDevicePanel* panel = FForm.CurrentPanel();
    // A request of ours on the line is let finish, so its write is known.
    if (panel && !FRequest.isEmpty() && panel->FPendingRequest != FRequest &&
        FForm.Engine().LastRequest() == FRequest) {
        FCancelling = true;
        StepLabel->setText(QStringLiteral("Отмена: ждём ответа на последний запрос…"));
        return;
    }
    FJob->Cut(passport::TCut::Cancelled);
    FCutCause = QStringLiteral("отменено");
    Finish();
}

void TPassportDialog::Run(passport::TJob job)
{
    // All per-run state is reset before the tap is set, so no answer meets leftovers of the
    // previous run.
    FJob = std::make_unique<passport::TJob>(std::move(job));
    FCancelling = false;
    FCutCause.clear();
    FRequest.clear();
    SummaryLabel->clear();
    ShowFile();
    ShowTable();
    SetRunning(true);
    // The tap is set before anything is queued, so the first answer already reaches TakeAnswer.
    FForm.SetExchangeTap(this);
    ShowProgress();
    // A request the technician queued on the panel goes first; ours follows its answer.
    if (TDevicePanel* panel = FForm.CurrentPanel(); panel && panel->FPendingRequest.isEmpty())
        Queue();
}

// Queue overwrites the slot, so callers check first that it is empty and that a panel exists.
void TPassportDialog::Queue()
{
    FRequest = FJob->Request();
    FForm.CurrentPanel()->FPendingRequest = FRequest;
}

bool TPassportDialog::TakeAnswer(const QByteArray& frame)
{
    if (!FJob)
        return false;
    TDevicePanel* panel = FForm.CurrentPanel();
    // Example: FRequest is X and the engine last sent X. If the slot is empty, this answer is to
    // our X. If the slot still holds X, ours has not gone out yet, and the equal last request was
    // an earlier one that was not ours.
    const bool ours = !FRequest.isEmpty() && FForm.Engine().LastRequest() == FRequest &&
                      (!panel || panel->FPendingRequest != FRequest);
    if (ours) {
        FRequest.clear();
        // The answer is applied before any cut, so a write the device just confirmed is counted in
        // WritesAcknowledged.
        FJob->Answer(frame);
        if (FCancelling) {
            FJob->Cut(passport::TCut::Cancelled);
            FCutCause = QStringLiteral("отменено");
        } else if (FJob->CutBy() == passport::TCut::BadAnswer) {
            FCutCause = QStringLiteral("устройство трижды ответило не на этот запрос: %1")
                            .arg(devices::FromCp1251(FJob->LastBadAnswer()));
        }
        // Nothing is queued here. The next request goes into the slot when the panel's following
        // answer arrives and the slot is free.
        if (FJob->Ended())
            Finish();
        else
            ShowProgress();
        // The panel's status request goes next: polling goes on between ours.
        return true;
    }
    // Ours goes out in place of the next status request; one the panel or the
    // technician put in the slot since goes first.
    if (panel && panel->FPendingRequest.isEmpty() && !FCancelling)
        Queue();
    // False lets the panel handle its own answer as usual.
    return false;
}

void TPassportDialog::ExchangeEnded(TExchangeEnd why)
{
    if (!FJob)
        return;
    // Each end maps to a job cut and a cause text. ModelChanged uses the Stopped cut but has its
    // own text.
    switch (why) {
    case TExchangeEnd::LinkLost:
        FJob->Cut(passport::TCut::LinkLost);
        FCutCause = QStringLiteral("связь потеряна: %1").arg(LossCauseText(FForm.Engine().LastLossCause()));
        break;
    case TExchangeEnd::Stopped:
        FJob->Cut(passport::TCut::Stopped);
        FCutCause = QStringLiteral("опрос остановлен кнопкой «Стоп»");
        break;
    case TExchangeEnd::ModelChanged:
        FJob->Cut(passport::TCut::Stopped);
        FCutCause = QStringLiteral("выбрано другое устройство");
        break;
    case TExchangeEnd::PortLost:
        FJob->Cut(passport::TCut::PortLost);
        FCutCause = QStringLiteral("порт потерян: адаптер отключён");
        break;
    }
    Finish();
}

QString TPassportDialog::CutText() const
{
    // Step is zero-based. Step 2 of 10 reads "шаге 3 из 10".
    const int step = FJob->Step();
    QString text = QStringLiteral("Прервано на шаге %1 из %2 (%3): %4")
                       .arg(step + 1)
                       .arg(FJob->StepCount())
                       .arg(FJob->StepText(step).Ru, FCutCause);
    if (FJob->Operation() == TOperation::Write)
        text += QStringLiteral("; записей, подтверждённых устройством до этого: %1").arg(FJob->WritesAcknowledged());
    return text;
}

void TPassportDialog::Finish()
{
    // The tap is unhooked first, so no answer can reach a finished job. Our request is removed
    // from the slot only if it is still waiting there.
    FForm.SetExchangeTap(nullptr);
    if (TDevicePanel* panel = FForm.CurrentPanel(); panel && panel->FPendingRequest == FRequest)
        panel->FPendingRequest.clear();
    FRequest.clear();
    const bool cut = FJob->CutBy() != passport::TCut::None;
    ShowProgress();
    ShowTable();
    // Ready found a model for this kind before the job started, so the pointer is used without a
    // check.
    const passport::TModel& model = *passport::ModelOf(FJob->Kind());
    QString summary;
    if (FJob->Operation() == TOperation::Save && !cut) {
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failure
        // at open, write or commit leaves the old file as it was.
        const passport::TPassport p = FJob->Passport(ui::Now());
        const QByteArray bytes = passport::ToFile(p);
        QSaveFile file(FSavePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            summary = QStringLiteral("Паспорт не сохранён в %1: %2").arg(FSavePath, file.errorString());
            ui::ShowError(summary);
        } else {
            // Calibration settings count only when the passport holds calibration. Example: 10
            // settings, 3 of them calibration, saved without calibration gives 7.
            const auto saved =
                std::count_if(model.Settings.begin(), model.Settings.end(),
                              [&](const passport::TSetting& s) { return !s.Calibration || p.Calibration; });
            summary = QStringLiteral("Уставок сохранено: %1, в файл %2").arg(saved).arg(FSavePath);
            // The saved passport becomes FFile, so the label shows the file just written.
            FFile = p;
            ShowFile();
        }
    } else if (FJob->Operation() == TOperation::Compare && !cut) {
        const int differ = int(FJob->Differences().size());
        // The total is the table's row count, which leaves out calibration rows the file does not
        // hold.
        summary = differ ? QStringLiteral("Отличаются от файла уставок: %1 из %2").arg(differ).arg(Table->rowCount())
                         : QStringLiteral("Все %1 уставок совпадают с файлом").arg(Table->rowCount());
    } else if (FJob->Operation() == TOperation::Write && !cut) {
        // Unknown and Unconfirmed outcomes are not counted in this line; they appear only as
        // marked rows in the table.
        const std::vector<TOutcome> o = FJob->Outcomes();
        const auto counted = [&](TOutcome x) { return int(std::count(o.begin(), o.end(), x)); };
        summary = QStringLiteral("Записано и подтверждено: %1, записано, но прочитано другое: %2, не записано: %3")
                      .arg(counted(TOutcome::Confirmed))
                      .arg(counted(TOutcome::Differs))
                      .arg(counted(TOutcome::NotWritten));
    } else {
        // A cut job, of any operation, gets the step-and-cause text.
        summary = CutText();
        if (FJob->Operation() == TOperation::Save)
            summary += QStringLiteral(". Паспорт не сохранён");
    }
    SummaryLabel->setText(summary);
    StepLabel->setText(cut ? QStringLiteral("Прервано") : QStringLiteral("Готово"));
    SetRunning(false);
    // An error box is raised only for cuts the technician did not ask for.
    if (cut && FJob->CutBy() != passport::TCut::Cancelled)
        ui::ShowError(summary);
    // FJob is dropped last, because ShowProgress, ShowTable and CutText above all read it.
    FJob.reset();
}

void TPassportDialog::ShowProgress()
{
    // Example: step 3 of 8 shows a bar at 3/8 and the label "Шаг 4 из 8".
    Progress->setRange(0, FJob->StepCount());
    Progress->setValue(FJob->Step());
    if (!FJob->Ended())
        StepLabel->setText(QStringLiteral("Шаг %1 из %2: %3")
                               .arg(FJob->Step() + 1)
                               .arg(FJob->StepCount())
                               .arg(FJob->StepText(FJob->Step()).Ru));
    // The device's values appear as each read comes in.
    if (FJob->Operation() != TOperation::Write)
        ShowTable();
}

void TPassportDialog::ShowFile()
{
    // No file: the label is emptied.
    if (!FFile) {
        FileLabel->clear();
        return;
    }
    QString text = QStringLiteral("Файл: «%1», устройство %2, сохранён %3")
                       .arg(devices::KindListName(FFile->Kind), QString::fromLatin1(FFile->Address),
                            FFile->Saved.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (!FFile->Info.isEmpty())
        text += QStringLiteral(", %1").arg(FFile->Info);
    // Copying a proven unit's settings onto another is the point; the table says so.
    if (FFile->Address != DeviceNumber)
        text += QStringLiteral(". Снят с другого устройства: работа идёт с устройством %1, его адрес не "
                               "записывается")
                    .arg(QString::fromLatin1(DeviceNumber));
    FileLabel->setText(text);
}

void TPassportDialog::ShowTable()
{
    // The table is rebuilt from scratch on each call. Outcomes, File() and Device() are indexed by
    // the model index i, not by table row, which differ once calibration rows are skipped.
    const passport::TModel& model = *passport::ModelOf(FJob->Kind());
    const TOperation op = FJob->Operation();
    const std::vector<TOutcome> outcomes = FJob->Outcomes();
    const std::vector<int> differ = FJob->Differences();
    // A Save has no file to show, so the File column is hidden.
    Table->setColumnHidden(ColFile, op == TOperation::Save);
    Table->setRowCount(0);
    for (int i = 0; i < int(model.Settings.size()); ++i) {
        const passport::TSetting& s = model.Settings[std::size_t(i)];
        // In a Compare, calibration rows follow what the file holds; in Save and Write they follow
        // the checkbox.
        const bool calibrationRead = op == TOperation::Compare ? FFile && FFile->Calibration : CalibrationWanted();
        if (s.Calibration && !calibrationRead)
            continue;
        QString result;
        bool marked = false;
        if (op == TOperation::Write) {
            const TOutcome o = outcomes[std::size_t(i)];
            result = passport::OutcomeText(o).Ru;
            marked = o == TOutcome::Differs || o == TOutcome::NotWritten || o == TOutcome::Unknown ||
                     o == TOutcome::Unconfirmed;
        } else if (!FJob->ReadBack(i)) {
            result = QStringLiteral("не прочитано");
        } else if (op == TOperation::Compare) {
            marked = std::find(differ.begin(), differ.end(), i) != differ.end();
            result = marked ? QStringLiteral("отличается") : QStringLiteral("совпадает");
        } else {
            result = QStringLiteral("прочитано");
        }
        const int row = Table->rowCount();
        Table->insertRow(row);
        // The cells follow the TColumn order.
        const QString cells[ColumnCount] = {
            s.Caption, s.Unit, op == TOperation::Save ? QString() : passport::Shown(s, FJob->File()[std::size_t(i)]),
            FJob->ReadBack(i) ? passport::Shown(s, FJob->Device()[std::size_t(i)]) : QString(), result};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == ColCaption)
                item->setToolTip(s.Key);
            if (marked)
                item->setBackground(Marked);
            Table->setItem(row, c, item);
        }
    }
    // Caption stretches to fill the width, and the other columns fit their contents.
    Table->resizeColumnToContents(ColUnit);
    Table->resizeColumnToContents(ColFile);
    Table->resizeColumnToContents(ColDevice);
    Table->resizeColumnToContents(ColResult);
}

void TPassportDialog::SetRunning(bool running)
{
    // The path controls are locked too, so the file can't be changed under a running job.
    for (QWidget* w :
         {static_cast<QWidget*>(SaveButton), static_cast<QWidget*>(CompareButton), static_cast<QWidget*>(WriteButton),
          static_cast<QWidget*>(CalibrationBox), static_cast<QWidget*>(FileEdit), static_cast<QWidget*>(BrowseButton)})
        w->setEnabled(!running);
    CancelButton->setEnabled(running);
}

void InstallPassport(TForm1& form)
{
    // One action per form opens the dialog.
    auto* action = new QAction(QStringLiteral("Паспорт уставок…"), &form);
    action->setObjectName(QStringLiteral("PassportAction"));
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    // The shortcut works while the menu is closed.
    form.addAction(action);
    form.AddServiceAction(action);
    QObject::connect(action, &QAction::triggered, &form, [&form] {
        // One dialog per form. Once made, it is found again and reshown, keeping its path and last
        // table.
        auto* dialog = form.findChild<TPassportDialog*>();
        if (!dialog)
            dialog = new TPassportDialog(form);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}
