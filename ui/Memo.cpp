/*
 * Appends lines to a plain-text memo, then moves its cursor and scroll bar to the first appended
 * block.
 */
#include "ui/Memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace ui {

void AppendFromItsTop(QPlainTextEdit* memo, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // An empty memo's first line is filled, not followed.
    const int first = memo->document()->isEmpty() ? 0 : memo->blockCount();
    for (const QString& line : lines)
        memo->appendPlainText(line);
    const QTextBlock top = memo->document()->findBlockByNumber(first);
    memo->setTextCursor(QTextCursor(top));
    memo->verticalScrollBar()->setValue(top.firstLineNumber());
}

} // namespace ui
