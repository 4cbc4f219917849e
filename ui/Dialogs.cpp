/*
 * Routes messages, the save dialog and the clock through replaceable functions. Each one is held
 * in a function-local static, which is built on first use, so a setter works even before anything
 * is shown. Each public call checks its function and hands the work to it when one is set.
 * Otherwise it shows a modal TMessageBox, runs a QFileDialog or reads local time.
 */
#include "ui/Dialogs.h"

#include "ui/MessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace ui {
namespace {

MessageSink& Sink()
{
    static MessageSink sink;
    return sink;
}

SaveDialogHook& SaveHook()
{
    static SaveDialogHook hook;
    return hook;
}

ClockFunc& Clock()
{
    static ClockFunc clock;
    return clock;
}

// The beep sounds before exec() blocks on the box. With a sink set, neither the beep nor the box
// happens, and the sink gets both the text and the flag.
void Show(const QString& text, bool beep)
{
    if (Sink()) {
        Sink()(text, beep);
        return;
    }
    if (beep)
        QApplication::beep();
    TMessageBox box(text, QApplication::activeWindow());
    box.exec();
}

} // namespace

void ShowError(const QString& text) { Show(text, true); }

void ShowMessage(const QString& text) { Show(text, false); }

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

std::optional<QString> ExecuteSaveDialog(const QString& filter, const QString& defaultExt)
{
    if (SaveHook())
        return SaveHook()(filter, defaultExt);
    // "description|pattern" becomes Qt's "description (pattern)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Example: "Text files|*.txt" becomes "Text files (*.txt)". A filter without '|' passes
    // unchanged, and any parts after the second are dropped.
    const QString qtFilter = parts.size() >= 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : filter;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(qtFilter);
    dialog.setDefaultSuffix(defaultExt);
    // The dialog asks nothing when the chosen file already exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void SetSaveDialogHook(SaveDialogHook hook) { SaveHook() = std::move(hook); }

namespace {

// The zone's offset is asked at most once a minute: each ask reads the zone
// anew, two file lookups for every line of the log. Offsets change only at
// whole minutes.
QDateTime LocalNow()
{
    // thread_local gives each thread its own cached minute and offset. The -1 start forces a
    // lookup on the first call.
    thread_local qint64 minute = -1;
    thread_local int offset = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Example: ms 125000 gives minute 2, so every call up to ms 179999 reuses the stored offset.
    if (ms / 60000 != minute) {
        minute = ms / 60000;
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    // The time carries the cached fixed offset, not the zone itself.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace

QDateTime Now() { return Clock() ? Clock()() : LocalNow(); }

void SetClock(ClockFunc clock) { Clock() = std::move(clock); }

} // namespace ui
