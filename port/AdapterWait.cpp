#include "port/AdapterWait.h"

#include "port/BCPort.h"
#include "port/PortWatcher.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// An adapter that is back but cannot be opened yet (udev still setting its
// group, a modem manager probing it) is tried again this often.
constexpr int RetryMs = 1000;

// A port given by its path (a virtual port outside the usual folders) is
// found again, and watched for, at that path.
bool GivenByPath(const QString& name) { return name.contains(QLatin1Char('/')); }

} // namespace

TAdapterWait::TAdapterWait(TBComPort& port, QObject* parent)
    : QObject(parent), FPort(port), FWatcher(new TPortWatcher({}, this)), FRetry(new QTimer(this))
{
    FRetry->setSingleShot(true);
    FRetry->setInterval(RetryMs);
    connect(FWatcher, &TPortWatcher::Changed, this, [this] { Look(); });
    connect(FRetry, &QTimer::timeout, this, [this] { Look(); });
}

TAdapterWait::~TAdapterWait() = default;

void TAdapterWait::Remember() { FIdentity = ComPortIdentity(FPort.Port()); }

void TAdapterWait::Begin()
{
    if (FIdentity.Name != FPort.Port()) {
        // Opened without Remember: the name is all there is to go by.
        FIdentity = TPortIdentity();
        FIdentity.Name = FPort.Port();
    }
    FWaiting = true;
    FLastFailure.clear();
    FGone.start();
    FWatcher->SetFolders(GivenByPath(FIdentity.Name)
                             ? QStringList{QStringLiteral("/dev"), QFileInfo(FIdentity.Name).absolutePath()}
                             : QStringList());
    FWatcher->Start();
    Look(); // it may be back already
}

bool TAdapterWait::Cancel()
{
    if (!FWaiting)
        return false;
    FWaiting = false;
    FWatcher->Stop();
    FRetry->stop();
    return true;
}

void TAdapterWait::Look()
{
    if (!FWaiting)
        return;
    const QString name = !GivenByPath(FIdentity.Name)        ? FindComPort(FIdentity)
                         : QFileInfo::exists(FIdentity.Name) ? FIdentity.Name
                                                             : QString();
    if (name.isEmpty())
        return; // not back: the next notification looks again
    try {
        FPort.SetPort(name);
        FPort.Open();
    } catch (const EComPort& error) {
        FRetry->start();
        // A node that is still going away, or not quite there yet: nothing to tell.
        if (error.Message() == QStringLiteral("Попытка открыть несуществующий COM-порт"))
            return;
        if (error.Message() != FLastFailure) {
            FLastFailure = error.Message();
            emit OpenRefused(name, error.Message());
        }
        return;
    }
    Cancel();
    const QString lost = FIdentity.Name;
    FIdentity = ComPortIdentity(name);
    emit Reopened(lost, name, FGone.elapsed());
}
