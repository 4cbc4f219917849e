#pragma once

#include <QLabel>

class QMdiArea;

// One line on the empty child area saying what to do first. It is no child
// window: it lies under them, makes way as soon as one is there and is back
// when the last one is gone.
class TEmptyAreaHint final : public QLabel {
public:
    explicit TEmptyAreaHint(QMdiArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();

    QWidget* FViewport;
};
