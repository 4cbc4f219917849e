#pragma once

#include "devices/DeviceKind.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class TForm1;
class TTrendWindow;

namespace devices {
class TValueLog;
}

// What the service menu offers for values over time: the trend window and
// the value log. The main window hands it every answer and every lost link;
// it decodes a status answer once, and only while one of them is open.
class TServiceTools final : public QObject {
    Q_OBJECT
public:
    explicit TServiceTools(TForm1& form);
    ~TServiceTools() override;

    void Answer(const QByteArray& frame);
    void LinkLost();
    // Another model was chosen: the trend window starts afresh, the value log
    // goes on in a new file with that model's columns.
    void ModelChanged();

    void OpenTrends();
    // Starts the value log in a file the user picks, or stops it.
    void ToggleValueLog();
    // Starts the value log in path ("насос.csv": the parts are named after it).
    bool StartValueLog(const QString& path);
    void StopValueLog();

    TTrendWindow* Trends() const;
    const devices::TValueLog* ValueLog() const { return FLog.get(); }

    QAction* TrendsAction = nullptr;
    QAction* ValueLogAction = nullptr;

private:
    // A model is chosen; if not, says so.
    bool DeviceChosen() const;
    void ValueLogFailed();

    TForm1& FForm;
    QPointer<TTrendWindow> FTrends;
    std::unique_ptr<devices::TValueLog> FLog;
    devices::TDeviceKind FLogKind = devices::TDeviceKind::None;
};
