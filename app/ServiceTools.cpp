/*
 * Provides the service menu's trends window and CSV value log, both fed by Answer. Answer keeps
 * only sound status answers from DeviceNumber, decodes them for the current model and passes the
 * values to each tool that is open. ModelChanged resets the trends and restarts the log at the
 * same path for the new model. A failed write stops the log, and the error is shown later from the
 * event loop, after the current handler has returned.
 */
#include "app/ServiceTools.h"

#include "app/TrendWindow.h"
#include "app/Unit1.h"
#include "devices/Frame.h"
#include "devices/ValueLog.h"
#include "ui/Dialogs.h"

#include <QAction>

#include <cerrno>

TServiceTools::TServiceTools(TForm1& form) : QObject(&form), FForm(form)
{
    TrendsAction = new QAction(QStringLiteral("Тренды…"), this);
    TrendsAction->setObjectName(QStringLiteral("TrendsAction"));
    TrendsAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    TrendsAction->setToolTip(QStringLiteral("Значения текущего устройства во времени"));
    connect(TrendsAction, &QAction::triggered, this, [this] { OpenTrends(); });

    ValueLogAction = new QAction(QStringLiteral("Запись значений…"), this);
    ValueLogAction->setObjectName(QStringLiteral("ValueLogAction"));
    ValueLogAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    // The log action is a toggle, and its check mark is kept in step with FLog.
    ValueLogAction->setCheckable(true);
    ValueLogAction->setToolTip(QStringLiteral("Каждый ответ о состоянии — строка файла CSV для электронной таблицы"));
    // The check mark shows the log's state, whatever the click did.
    connect(ValueLogAction, &QAction::triggered, this, [this] {
        ToggleValueLog();
        // A cancelled save dialog or a failed start leaves the mark cleared.
        ValueLogAction->setChecked(FLog != nullptr);
    });

    for (QAction* action : {TrendsAction, ValueLogAction}) {
        form.AddServiceAction(action);
        // The shortcuts work while the menu is closed.
        form.addAction(action);
    }
}

TServiceTools::~TServiceTools() = default;

TTrendWindow* TServiceTools::Trends() const { return FTrends; }

void TServiceTools::Answer(const QByteArray& frame)
{
    // When no tool is open, the frame is not even decoded.
    if (!FTrends && !FLog)
        return;
    // Only a sound status answer of the device polled is a row of values.
    if (devices::CheckedLetter(frame) != devices::StatusLetter || frame.mid(1, 3) != DeviceNumber)
        return;
    const devices::TDeviceKind kind = FForm.FDeviceKind;
    // A frame that fails to decode for this model is dropped.
    const auto values = devices::DecodeValues(kind, devices::TItem::Status, frame);
    if (!values)
        return;
    const QDateTime now = ui::Now();
    // A failed write stops the log, but the trends still get the values.
    if (FLog && !FLog->Write(now, *values))
        ValueLogFailed();
    if (FTrends) {
        // A trends window left on another model or number starts over before taking the new row.
        if (FTrends->Kind() != kind || FTrends->Number() != DeviceNumber)
            FTrends->Reset(kind, DeviceNumber);
        FTrends->Add(now, *values);
    }
}

void TServiceTools::LinkLost()
{
    if (FTrends)
        FTrends->LinkLost(ui::Now());
}

void TServiceTools::ModelChanged()
{
    if (FTrends && FTrends->Kind() != FForm.FDeviceKind)
        FTrends->Reset(FForm.FDeviceKind, DeviceNumber);
    // The CSV columns come from the model, so a log begun for another model is reopened at the
    // same path. When no model is chosen, the log stays off.
    if (FLog && FLogKind != FForm.FDeviceKind) {
        const QString path = FLog->ChosenPath();
        FLog.reset();
        if (FForm.FDeviceKind != devices::TDeviceKind::None)
            StartValueLog(path);
        ValueLogAction->setChecked(FLog != nullptr);
    }
}

bool TServiceTools::DeviceChosen() const
{
    if (FForm.FDeviceKind != devices::TDeviceKind::None)
        return true;
    ui::ShowError(QStringLiteral("Не выбрано устройство"));
    return false;
}

void TServiceTools::OpenTrends()
{
    if (!DeviceChosen())
        return;
    // One window is reused while it exists. It deletes itself when closed.
    if (!FTrends) {
        FTrends = new TTrendWindow(FForm.FDeviceKind, DeviceNumber, &FForm);
        FTrends->setAttribute(Qt::WA_DeleteOnClose);
        // Beside the main window rather than over it.
        FTrends->move(FForm.frameGeometry().topRight() + QPoint(8, 0));
    }
    FTrends->show();
    FTrends->raise();
    FTrends->activateWindow();
}

void TServiceTools::ToggleValueLog()
{
    if (FLog) {
        StopValueLog();
        return;
    }
    if (!DeviceChosen())
        return;
    // Cancelling the save dialog starts nothing.
    const std::optional<QString> path = ui::ExecuteSaveDialog(QStringLiteral("*.csv|*.csv"), QStringLiteral("csv"));
    if (path)
        StartValueLog(*path);
}

bool TServiceTools::StartValueLog(const QString& path)
{
    // The kind is stored so ModelChanged can tell when the columns no longer fit.
    FLogKind = FForm.FDeviceKind;
    FLog = std::make_unique<devices::TValueLog>(path, devices::ValueInfos(FLogKind, devices::TItem::Status));
    // A failed Begin goes through ValueLogFailed, which stops the log again.
    if (!FLog->Begin(ui::Now().date())) {
        ValueLogFailed();
        return false;
    }
    ValueLogAction->setChecked(true);
    ValueLogAction->setStatusTip(QStringLiteral("Запись значений в %1").arg(path));
    return true;
}

void TServiceTools::StopValueLog()
{
    FLog.reset();
    ValueLogAction->setChecked(false);
    ValueLogAction->setStatusTip(QString());
}

void TServiceTools::ValueLogFailed()
{
    // The error and file name are read before StopValueLog drops FLog. EFBIG gets its own wording;
    // other errors go through FileErrorReason.
    const int error = FLog->Error();
    const QString reason = error == EFBIG ? QStringLiteral("Файл больше, чем позволяет система")
                                          : FileErrorReason(error, qt_error_string(error));
    const QString message = QStringLiteral("Ошибка записи в файл значений %1\n%2\n"
                                           "Запись значений остановлена, опрос продолжается.")
                                .arg(FLog->FileName(), reason);
    StopValueLog();
    // Shown after the current handler: the engine may be inside a delivery of the port.
    QMetaObject::invokeMethod(
        this, [message] { ui::ShowError(message); }, Qt::QueuedConnection);
}
