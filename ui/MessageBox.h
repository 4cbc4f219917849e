#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QLabel;

namespace ui {

// The blanks a line must not break at, made no-break spaces (U+00A0): after
// "№" before its number, between a number and the word that follows it, and
// inside a short name in «». Only for showing: the text itself stays as it is.
QString KeepPhrasesTogether(const QString& text);

// The text broken into lines no wider than width, at blanks (U+0020) only;
// each paragraph ("\n") starts a line of its own.
QStringList BreakLines(const QString& text, const QFont& font, int width);

// The program's message box: the text from its left edge (no icon, no indent),
// one line when it is short, else as narrow as keeps each paragraph on two
// lines, up to a width past which longer texts take more lines.
class TMessageBox final : public QDialog {
public:
    explicit TMessageBox(const QString& text, QWidget* parent = nullptr);

    // The text as shown, one entry a line, no-break spaces in it.
    QStringList Lines() const;

    QLabel* Text = nullptr;
    QDialogButtonBox* Buttons = nullptr;
};

} // namespace ui
