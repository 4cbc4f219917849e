#pragma once

#include <QStringList>

class QPlainTextEdit;

namespace ui {

// Appends lines to a memo and puts the first of them at its top, the cursor
// there too: a block such as a device's statistics is read from its first line.
// (Appending alone keeps a memo scrolled to its end.)
void AppendFromItsTop(QPlainTextEdit* memo, const QStringList& lines);

} // namespace ui
