/*
 * Keeps polling alive across an adapter unplug, acting on the main window through TReconnectHost.
 * PortOpened has TAdapterWait remember the open port's identity and logs it. DeviceLost, only
 * while polling, tells the engine the line is lost, reports it and starts the wait. TAdapterWait's
 * Reopened and OpenRefused signals then come back here to report and resume polling, and Cancel
 * ends a wait.
 */
#include "app/PortReconnect.h"

#include "devices/Cp1251.h"
#include "devices/NumberFormat.h"
#include "engine/ExchangeEngine.h"
#include "port/AdapterWait.h"
#include "port/BCPort.h"

#include <QComboBox>

namespace {

// Milliseconds to seconds, one decimal by FormatFixed: 1500 ms gives 1.5.
QString Seconds(qint64 ms) { return devices::FormatFixed(static_cast<double>(ms) / 1000.0, 1); }

// A period is added unless the text already ends with one, so the message reads as a sentence
// before "Новая попытка".
QString Sentence(const QString& text) { return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.'); }

} // namespace

TPortReconnect::TPortReconnect(TReconnectHost& host, QObject* parent)
    : QObject(parent), FHost(host), FWait(new TAdapterWait(host.Port(), this))
{
    connect(FWait, &TAdapterWait::Reopened, this, &TPortReconnect::Reopened);
    connect(FWait, &TAdapterWait::OpenRefused, this, &TPortReconnect::OpenRefused);
}

TPortReconnect::~TPortReconnect() = default;

bool TPortReconnect::Waiting() const { return FWait->Waiting(); }

void TPortReconnect::PortOpened()
{
    TBComPort& port = FHost.Port();
    // Remember comes first, because Identity below reports what it stored.
    FWait->Remember();
    QString line = QStringLiteral("Порт %1 открыт").arg(port.Port());
    if (const QString description = PortDescription(FWait->Identity()); !description.isEmpty())
        line += QStringLiteral(": ") + description;
    if (port.LowLatency())
        line += QStringLiteral(", низкая задержка");
    FHost.LogLine(devices::ToCp1251(line));
}

bool TPortReconnect::DeviceLost()
{
    // When not polling, false tells the window to report the loss itself.
    if (!PollActive)
        return false;
    // The request on the line died with the adapter: no timeouts while it is away.
    FHost.Engine().LineLost();
    const QString text = QStringLiteral("Связь с портом %1 потеряна: устройство отключено. Ожидание подключения "
                                        "того же адаптера…")
                             .arg(FHost.Port().Port());
    FHost.SetStatusLine(text);
    FHost.LogLine(devices::ToCp1251(text));
    FWait->Begin();
    return true;
}

bool TPortReconnect::Cancel(bool keepChoice)
{
    // False when no wait was under way; the port list is then left untouched.
    if (!FWait->Cancel())
        return false;
    if (!keepChoice)
        FHost.ShowPortChosen(QString());
    return true;
}

void TPortReconnect::OpenRefused(const QString& name, const QString& message)
{
    const QString text = QStringLiteral("Адаптер порта %1 снова подключён, но порт не открывается: %2 "
                                        "Новая попытка каждую секунду…")
                             .arg(name, Sentence(message));
    FHost.SetStatusLine(text);
    FHost.LogLine(devices::ToCp1251(text));
}

void TPortReconnect::Reopened(const QString& lost, const QString& name, qint64 goneMs)
{
    FHost.ShowPortChosen(name);
    // The adapter may come back under another port name. The log then gives both names.
    const QString where = name == lost ? QStringLiteral("Порт %1 снова открыт").arg(name)
                                       : QStringLiteral("Адаптер порта %1 снова подключён как %2").arg(lost, name);
    FHost.LogLine(
        devices::ToCp1251(QStringLiteral("%1, опрос продолжен: связи не было %2 с").arg(where, Seconds(goneMs))));
    FHost.SetStatusLine(QStringLiteral("Опрос текущего состояния включен"));
    // The unanswered request goes out again; a run without one starts over.
    if (!FHost.Engine().LineBack() && PollActive)
        FHost.RestartPoll();
}

void SetPortToolTips(QComboBox& list, const QList<TPortIdentity>& ports)
{
    for (const TPortIdentity& port : ports) {
        // Ports not present in the list are skipped.
        const int index = list.findText(port.Name);
        if (index >= 0)
            list.setItemData(index, PortToolTip(port), Qt::ToolTipRole);
    }
}
