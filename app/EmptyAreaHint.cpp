#include "app/EmptyAreaHint.h"

#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TEmptyAreaHint::TEmptyAreaHint(QMdiArea* area)
    : QLabel(QStringLiteral("Выберите порт, устройство и номер, затем нажмите «Старт»"), area->viewport()),
      FViewport(area->viewport())
{
    setObjectName(QStringLiteral("EmptyAreaHint"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Light on the area's dark ground, as the area's own frame is drawn.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Light));
    setPalette(colours);
    lower();
    FViewport->installEventFilter(this);
    Follow();
}

bool TEmptyAreaHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Still being made: whether it is a child window tells only its showing.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); watched == FViewport && child != this)
            child->installEventFilter(this);
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ChildRemoved: // out of the viewport's children by now
    case QEvent::Resize:
        Follow();
        break;
    default:
        break;
    }
    return QLabel::eventFilter(watched, event);
}

void TEmptyAreaHint::Follow()
{
    setGeometry(FViewport->rect());
    bool empty = true;
    for (const QMdiSubWindow* child : FViewport->findChildren<QMdiSubWindow*>(Qt::FindDirectChildrenOnly))
        empty = empty && child->isHidden();
    setVisible(empty);
}
