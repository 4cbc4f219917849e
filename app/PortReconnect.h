#pragma once

#include "port/EnumComPorts.h"

#include <QObject>
#include <QString>

class QComboBox;
class TAdapterWait;
class TBComPort;
class TExchangeEngine;

// What the reconnect needs of the main window.
class TReconnectHost {
public:
    virtual ~TReconnectHost() = default;
    virtual TBComPort& Port() = 0;
    virtual TExchangeEngine& Engine() = 0;
    virtual void LogLine(const QByteArray& text) = 0;
    virtual void SetStatusLine(const QString& text) = 0;
    // The port list read again with name chosen, or none.
    virtual void ShowPortChosen(const QString& name) = 0;
    // The current panel starts polling over.
    virtual void RestartPoll() = 0;
};

// The main window's part for real adapters: it tells the identity of the port
// that opens in the log, and when the adapter vanishes while polling runs it
// waits for the same adapter, so polling goes on by itself; the status line
// and the log say what happens meanwhile.
class TPortReconnect final : public QObject {
    Q_OBJECT
public:
    TPortReconnect(TReconnectHost& host, QObject* parent);
    ~TPortReconnect() override;

    // The port has just been opened: one line of its identity in the log.
    void PortOpened();
    // The open port's device vanished and the port has been closed. While
    // polling runs the wait begins (status line and log say so) and true is
    // returned; otherwise nothing happens and the window tells the loss itself.
    bool DeviceLost();
    // Ends a wait ("Стоп", another port or model); true if one was under way.
    // Unless keepChoice, the port list is read again without the lost port chosen.
    bool Cancel(bool keepChoice = false);
    bool Waiting() const;

private:
    void Reopened(const QString& lost, const QString& name, qint64 goneMs);
    void OpenRefused(const QString& name, const QString& message);

    TReconnectHost& FHost;
    TAdapterWait* FWait;
};

// The tool tip of each entry of a port list: the identity of its adapter.
void SetPortToolTips(QComboBox& list, const QList<TPortIdentity>& ports);
