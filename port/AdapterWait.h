#pragma once

#include "port/EnumComPorts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;
class TBComPort;
class TPortWatcher;

// Waits for the adapter of a port that vanished: the same adapter by its
// by-id link, else the same name. When it is back it opens the port again with
// the line settings the port still holds. It sleeps on the kernel's
// notifications and never polls, but for a retry a second after a refused open.
class TAdapterWait final : public QObject {
    Q_OBJECT
public:
    explicit TAdapterWait(TBComPort& port, QObject* parent = nullptr);
    ~TAdapterWait() override;

    // The port has just been opened: the adapter to wait for if it goes.
    void Remember();
    // The port's adapter vanished and the port is closed: the wait begins.
    void Begin();
    // Ends a wait; true if one was under way.
    bool Cancel();
    bool Waiting() const { return FWaiting; }
    const TPortIdentity& Identity() const { return FIdentity; }

signals:
    // Open again as name; lost is the name it had.
    void Reopened(const QString& lost, const QString& name, qint64 goneMs);
    // Back as name, but it does not open (yet); told once for each new message.
    void OpenRefused(const QString& name, const QString& message);

private:
    void Look();

    TBComPort& FPort;
    TPortIdentity FIdentity;
    TPortWatcher* FWatcher;
    QTimer* FRetry;
    QElapsedTimer FGone;
    QString FLastFailure;
    bool FWaiting = false;
};
