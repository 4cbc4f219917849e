#include "app/PortReconnect.h"

#include "app/Unit1.h"
#include "devices/Cp1251.h"
#include "port/AdapterWait.h"
#include "port/BCPort.h"
#include "ui/ComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

QString Seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1).replace('.', ','); }

QString Sentence(const QString& text) { return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.'); }

} // namespace

TPortReconnect::TPortReconnect(TForm1& form)
    : QObject(&form), FForm(form), FWait(new TAdapterWait(*form.BComPort1, this))
{
    connect(FWait, &TAdapterWait::Reopened, this, &TPortReconnect::Reopened);
    connect(FWait, &TAdapterWait::OpenRefused, this, &TPortReconnect::OpenRefused);
}

TPortReconnect::~TPortReconnect() = default;

bool TPortReconnect::Waiting() const { return FWait->Waiting(); }

void TPortReconnect::PortOpened()
{
    TBComPort& port = *FForm.BComPort1;
    FWait->Remember();
    QString line = QStringLiteral("Порт %1 открыт").arg(port.Port());
    if (const QString description = PortDescription(FWait->Identity()); !description.isEmpty())
        line += QStringLiteral(": ") + description;
    if (port.LowLatency())
        line += QStringLiteral(", низкая задержка");
    FForm.LogLine(devices::ToCp1251(line));
}

bool TPortReconnect::DeviceLost()
{
    if (!PollActive)
        return false;
    // The request on the line died with the adapter: no timeouts while it is away.
    FForm.Engine().LineLost();
    const QString text = QStringLiteral("Связь с портом %1 потеряна: устройство отключено. Ожидание подключения "
                                        "того же адаптера…")
                             .arg(FForm.BComPort1->Port());
    FForm.SetStatusLine(text);
    FForm.LogLine(devices::ToCp1251(text));
    FWait->Begin();
    return true;
}

bool TPortReconnect::Cancel(bool keepChoice)
{
    if (!FWait->Cancel())
        return false;
    if (!keepChoice) {
        const QSignalBlocker quiet(FForm.ComboBox1);
        FForm.ComboBox1->setCurrentIndex(-1);
        FForm.RefreshPortList();
    }
    return true;
}

void TPortReconnect::OpenRefused(const QString& name, const QString& message)
{
    const QString text = QStringLiteral("Адаптер порта %1 снова подключён, но порт не открывается: %2 "
                                        "Новая попытка каждую секунду…")
                             .arg(name, Sentence(message));
    FForm.SetStatusLine(text);
    FForm.LogLine(devices::ToCp1251(text));
}

void TPortReconnect::Reopened(const QString& lost, const QString& name, qint64 goneMs)
{
    {
        const QSignalBlocker quiet(FForm.ComboBox1);
        FForm.RefreshPortList();
        FForm.ComboBox1->setCurrentIndex(FForm.ComboBox1->findText(name));
    }
    const QString where = name == lost ? QStringLiteral("Порт %1 снова открыт").arg(name)
                                       : QStringLiteral("Адаптер порта %1 снова подключён как %2").arg(lost, name);
    FForm.LogLine(
        devices::ToCp1251(QStringLiteral("%1, опрос продолжен: связи не было %2 с").arg(where, Seconds(goneMs))));
    FForm.SetStatusLine(QStringLiteral("Опрос текущего состояния включен"));
    // The unanswered request goes out again; a run without one starts over.
    if (FForm.Engine().LineBack() || !PollActive)
        return;
    if (TDevicePanel* panel = FForm.CurrentPanel(); panel && FForm.FDeviceKind != devices::TDeviceKind::None)
        panel->StartPoll();
}

void SetPortToolTips(QComboBox& list, const QList<TPortIdentity>& ports)
{
    for (const TPortIdentity& port : ports) {
        const int index = list.findText(port.Name);
        if (index >= 0)
            list.setItemData(index, PortToolTip(port), Qt::ToolTipRole);
    }
}
