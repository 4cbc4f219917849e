#include "ui/MessageBox.h"

#include "ui/Title.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace ui {

namespace {

constexpr QChar kNoBreak(0x00A0);

// In average characters of the box's font: a text up to the first stays on
// one line; past the second it takes more than two.
constexpr int kOneLineChars = 48;
constexpr int kWidestChars = 72;

bool FitsTwoLinesEach(const QString& text, const QFont& font, int width)
{
    return BreakLines(text, font, width).size() <= 2 * (text.count(QLatin1Char('\n')) + 1);
}

// Short texts keep their own width; longer ones the narrowest that still gives
// two lines a paragraph, so that the two lines come out about even.
int TextWidth(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal natural = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
    const int oneLine = qCeil(kOneLineChars * metrics.averageCharWidth());
    const int widest = qCeil(kWidestChars * metrics.averageCharWidth());
    if (natural <= oneLine)
        return qCeil(natural);
    if (!FitsTwoLinesEach(text, font, widest))
        return widest;
    int low = oneLine;
    int high = widest;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (FitsTwoLinesEach(text, font, middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

QString KeepPhrasesTogether(const QString& text)
{
    static const QRegularExpression numberSign(QStringLiteral("№ +(?=\\d)"));
    // A number standing alone (not the end of a name like ttyUSB0), not the
    // one after "№", and a word after it: "5 символов", "6,24 мА".
    static const QRegularExpression numberAndWord(
        QStringLiteral("(?<![\\p{L}\\d.,№]|№\\x{00A0})(\\d+(?:[.,]\\d+)?) (?=\\p{L})"));
    static const QRegularExpression shortName(QStringLiteral("«[^» ]+(?: [^» ]+){1,2}»"));
    QString out = text;
    out.replace(numberSign, QStringLiteral("№") + kNoBreak);
    out.replace(numberAndWord, QStringLiteral("\\1") + kNoBreak);
    QRegularExpressionMatchIterator names = shortName.globalMatch(out);
    while (names.hasNext()) {
        const QRegularExpressionMatch name = names.next();
        for (qsizetype i = name.capturedStart(); i < name.capturedEnd(); ++i)
            if (out[i] == QLatin1Char(' '))
                out[i] = kNoBreak;
    }
    return out;
}

QStringList BreakLines(const QString& text, const QFont& font, int width)
{
    // Only at blanks: Qt's own breaking would also cut a path after "/" or a
    // word at its hyphen. A piece wider than the width gets a line of its own.
    const QFontMetricsF metrics(font);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const QStringList pieces = paragraph.split(QLatin1Char(' '));
        QString line = pieces.front();
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            const QString longer = line + QLatin1Char(' ') + pieces[i];
            if (metrics.horizontalAdvance(longer) <= width || line.trimmed().isEmpty()) {
                line = longer;
            } else {
                lines << line;
                line = pieces[i];
            }
        }
        lines << line;
    }
    return lines;
}

TMessageBox::TMessageBox(const QString& text, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(AppTitle));
    setModal(true);
    // A box of its own font, the program's face a size up from the forms: its
    // lines are broken in it, whichever window (or none) it comes from.
    setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    const QString kept = KeepPhrasesTogether(text);
    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setTextFormat(Qt::PlainText);
    Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Text->setText(BreakLines(kept, font(), TextWidth(kept, font())).join(QLatin1Char('\n')));

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(layout->contentsMargins().left());
    layout->addWidget(Text);
    layout->addWidget(Buttons);
}

QStringList TMessageBox::Lines() const { return Text->text().split(QLatin1Char('\n')); }

} // namespace ui
