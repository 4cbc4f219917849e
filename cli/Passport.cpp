/*
 * Runs settings save, compare and write against one device through a passport::TJob. Prepare
 * checks the options and the file and builds the job; the session then alternately sends Request()
 * and passes each answer to Answer until the job ends or Cut stops it. End and Cut set the exit
 * status and the closing message that the session prints, and PrintTable writes the per-setting
 * table through the out sink. For a save, the QSaveFile opened in Prepare holds the new file until
 * End commits it, and Cut cancels it.
 */
#include "cli/Passport.h"

#include "cli/Messages.h"
#include "devices/Cp1251.h"

#include <QFile>

namespace cli {

namespace {

using passport::TCut;
using passport::TOperation;
using passport::TOutcome;

} // namespace

TPassportCommand::TPassportCommand(TSink out, TSink err) : FOut(std::move(out)), FErr(std::move(err)) {}

// An empty refusal (ExitOk) means the job is ready. Every refusal here carries ExitFile: the
// target cannot be opened, the file is unreadable or refused, the model differs, the write plan
// refuses, or the calibration is not confirmed.
TPassportCommand::TRefusal TPassportCommand::Prepare(const TOptions& o, const TConfirm& confirm)
{
    FOptions = o;
    const bool english = English();
    if (o.SettingsOp == TSettingsOp::Save) {
        // Opened before the device is asked: a folder that is not there is told at once,
        // and the file stays as it was until the whole passport has been read.
        FSave = std::make_unique<QSaveFile>(o.File);
        if (!FSave->open(QIODevice::WriteOnly))
            return {ExitFile, Text(TMsg::PassportNotSaved).arg(o.File, FSave->errorString())};
        FJob = std::make_unique<passport::TJob>(passport::TJob::Save(o.Kind, o.Address, o.Calibration));
        return {};
    }
    QFile file(o.File);
    if (!file.open(QIODevice::ReadOnly))
        return {ExitFile, Text(TMsg::PassportUnreadable).arg(o.File, file.errorString())};
    // Reading one byte past MaxFileSize lets a longer file reach FromFile as longer than the limit
    // instead of cut to it.
    const passport::TFileRead read = passport::FromFile(file.read(passport::MaxFileSize + 1));
    if (!read.Passport)
        return {ExitFile, Text(TMsg::PassportRefused).arg(o.File, read.Error.In(english))};
    FFile = *read.Passport;
    if (FFile->Kind != o.Kind)
        return {ExitFile,
                Text(TMsg::PassportRefused)
                    .arg(o.File, Text(TMsg::PassportOtherModel)
                                     .arg(devices::KindListName(FFile->Kind), devices::KindListName(o.Kind)))};
    // A different address only warns on the error sink; the run still goes to the address given on
    // the command line.
    if (FFile->Address != o.Address)
        FErr(QStringLiteral("zorvex-cli: ") +
             Text(TMsg::PassportOtherAddress).arg(QString::fromLatin1(FFile->Address), QString::fromLatin1(o.Address)));
    if (o.SettingsOp == TSettingsOp::Compare) {
        FJob = std::make_unique<passport::TJob>(passport::TJob::Compare(*FFile, o.Address));
        return {};
    }
    const passport::TWritePlan plan = passport::PlanWrite(*FFile, o.Address, o.Calibration);
    if (!plan.Refusal.IsEmpty())
        return {ExitFile, Text(TMsg::PassportRefused).arg(o.File, plan.Refusal.In(english))};
    // A calibration write needs a confirm callback that answers true; a null callback counts as a
    // refusal.
    if (o.Calibration && !(confirm && confirm(Text(TMsg::CalibrationConfirm).arg(QString::fromLatin1(o.Address)))))
        return {ExitFile, Text(TMsg::CalibrationNotConfirmed)};
    FJob = std::make_unique<passport::TJob>(passport::TJob::Write(*FFile, o.Address, plan, o.Calibration));
    return {};
}

// Once ended, further answers are ignored and true is returned. Otherwise the job takes the frame,
// and a bad answer cuts the run with ExitBadAnswer.
bool TPassportCommand::Answer(const QByteArray& frame)
{
    if (FEnded)
        return true;
    FJob->Answer(frame);
    if (FJob->CutBy() == TCut::BadAnswer) {
        FStatus = ExitBadAnswer;
        Cut(TCut::BadAnswer, ExitBadAnswer,
            Text(TMsg::PassportBadAnswer).arg(devices::FromCp1251(FJob->LastBadAnswer())));
        return true;
    }
    if (FJob->Ended())
        End();
    return FEnded;
}

// Cutting twice does nothing. The step is read before the job is cut so the message names the step
// in progress, counted from 1 of StepCount. A write also reports how many writes the device
// acknowledged.
void TPassportCommand::Cut(TCut why, int status, const QString& cause)
{
    if (FEnded)
        return;
    const int step = FJob->Step();
    FJob->Cut(why);
    FEnded = true;
    FStatus = status;
    FMessage =
        Text(TMsg::PassportCut).arg(step + 1).arg(FJob->StepCount()).arg(FJob->StepText(step).In(English()), cause);
    if (FJob->Operation() == TOperation::Write)
        FMessage += Text(TMsg::PassportAcknowledged).arg(FJob->WritesAcknowledged());
    // A cancelled save leaves the old file as it was; compare and write print the table gathered
    // so far.
    if (FSave)
        FSave->cancelWriting();
    else
        PrintTable();
}

// FEnded is set before the work, so a failed save still ends the run, with ExitFile and no table.
void TPassportCommand::End()
{
    FEnded = true;
    const passport::TModel& model = *passport::ModelOf(FJob->Kind());
    switch (FJob->Operation()) {
    case TOperation::Save: {
        const passport::TPassport p =
            FJob->Passport(QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc()));
        const QByteArray bytes = passport::ToFile(p);
        if (FSave->write(bytes) != bytes.size() || !FSave->commit()) {
            FStatus = ExitFile;
            FMessage = Text(TMsg::PassportNotSaved).arg(FOptions.File, FSave->errorString());
            return;
        }
        PrintTable();
        // Counts the model's settings the passport holds: every plain setting, plus the
        // calibration ones only when the passport includes them.
        const int saved =
            int(std::count_if(model.Settings.begin(), model.Settings.end(),
                              [&](const passport::TSetting& s) { return !s.Calibration || p.Calibration; }));
        FMessage = Text(TMsg::PassportSaved).arg(saved).arg(FOptions.File);
        break;
    }
    case TOperation::Compare: {
        PrintTable();
        const int differ = int(FJob->Differences().size());
        const int compared =
            int(std::count_if(model.Settings.begin(), model.Settings.end(),
                              [&](const passport::TSetting& s) { return !s.Calibration || FFile->Calibration; }));
        FStatus = differ ? ExitDiffers : ExitOk;
        FMessage =
            differ ? Text(TMsg::PassportDiffer).arg(differ).arg(compared) : Text(TMsg::PassportSame).arg(compared);
        break;
    }
    case TOperation::Write: {
        PrintTable();
        const std::vector<TOutcome> outcomes = FJob->Outcomes();
        const auto counted = [&](TOutcome o) { return int(std::count(outcomes.begin(), outcomes.end(), o)); };
        // Any setting that differs, was not written or was not confirmed makes the status
        // ExitDiffers; the message counts confirmed, differing and unwritten settings.
        FStatus = counted(TOutcome::Differs) + counted(TOutcome::NotWritten) + counted(TOutcome::Unconfirmed)
                      ? ExitDiffers
                      : ExitOk;
        FMessage = Text(TMsg::PassportWritten)
                       .arg(counted(TOutcome::Confirmed))
                       .arg(counted(TOutcome::Differs))
                       .arg(counted(TOutcome::NotWritten));
        break;
    }
    }
}

// Save rows hold key, caption, the device's value and unit; compare and write rows hold key,
// caption, file value, device value and result, tab-separated.
QString TPassportCommand::Row(int i, const QString& result) const
{
    const passport::TSetting& s = passport::ModelOf(FJob->Kind())->Settings[std::size_t(i)];
    const bool english = English();
    QStringList cells{s.Key, s.Caption};
    if (FJob->Operation() == TOperation::Save)
        cells << passport::Shown(s, FJob->Device()[std::size_t(i)], english) << s.Unit;
    else
        cells << passport::Shown(s, FJob->File()[std::size_t(i)], english)
              << passport::Shown(s, FJob->Device()[std::size_t(i)], english) << result;
    return cells.join(QLatin1Char('\t'));
}

// Write lists every setting except those skipped. Compare leaves out calibration settings when the
// file has none and marks each row not read, different or same. Save lists calibration settings
// only when asked for.
void TPassportCommand::PrintTable()
{
    const passport::TModel& model = *passport::ModelOf(FJob->Kind());
    const bool english = English();
    FOut(Text(FJob->Operation() == TOperation::Save ? TMsg::PassportColumnsSave : TMsg::PassportColumns));
    const std::vector<TOutcome> outcomes = FJob->Outcomes();
    const std::vector<int> differ = FJob->Differences();
    for (int i = 0; i < int(model.Settings.size()); ++i) {
        const passport::TSetting& s = model.Settings[std::size_t(i)];
        if (FJob->Operation() == TOperation::Write) {
            if (outcomes[std::size_t(i)] != TOutcome::Skipped)
                FOut(Row(i, passport::OutcomeText(outcomes[std::size_t(i)]).In(english)));
        } else if (FJob->Operation() == TOperation::Compare) {
            if (s.Calibration && !FFile->Calibration)
                continue;
            const bool differs = std::find(differ.begin(), differ.end(), i) != differ.end();
            FOut(Row(i, !FJob->ReadBack(i) ? Text(TMsg::PassportNotRead)
                                           : Text(differs ? TMsg::PassportDifferentValue : TMsg::PassportSameValue)));
        } else if (!s.Calibration || FOptions.Calibration) {
            FOut(Row(i, QString()));
        }
    }
}

} // namespace cli
