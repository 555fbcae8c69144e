/*
 * Lays a transparent widget beneath a button that runs a function when the left button is released
 * inside it, and keeps its geometry equal to the button's through an event filter on the button.
 */
#include "ui/link_area.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace qly {

LinkArea::LinkArea(QAbstractButton* button, std::function<void()> open)
    : QWidget(button->parentWidget()), m_button(button), m_open(std::move(open))
{
    setCursor(Qt::PointingHandCursor);
    // No system background is drawn, so the area stays see-through.
    setAttribute(Qt::WA_NoSystemBackground);
    button->installEventFilter(this);
}

LinkArea* LinkArea::over(QAbstractButton* button, const QString& name, std::function<void()> open)
{
    auto* area = new LinkArea(button, std::move(open));
    area->setObjectName(name);
    area->setGeometry(button->geometry());
    area->show();
    area->stackUnder(button);
    button->setCursor(Qt::PointingHandCursor);
    return area;
}

void LinkArea::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from the parent, so the release comes back to this area.
    event->accept();
}

void LinkArea::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the area opens nothing, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_open();
    event->accept();
}

bool LinkArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        setGeometry(m_button->geometry());
    return QWidget::eventFilter(watched, event);
}

} // namespace qly
