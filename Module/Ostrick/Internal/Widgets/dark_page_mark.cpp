#include "Widgets/dark_page_mark.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include "Widgets/theme.h"

namespace {

void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The window's own overlays (beside the branch that holds the page) read the
// mark in their sheet; a rule on an ancestor's property is read at polish
// time only.
void mark(QWidget* window, const QWidget* page, bool dark)
{
    if (!window || window->property(DarkPageMark::kProperty).toBool() == dark)
        return;
    window->setProperty(DarkPageMark::kProperty, dark);
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child == page || child->isAncestorOf(page))
            continue;
        repolish(child);
        for (QLabel* label : child->findChildren<QLabel*>())
            repolish(label);
    }
}

} // namespace

DarkPageMark::DarkPageMark(QWidget* page)
    : QObject(page)
    , page(page)
{
    page->installEventFilter(this);
    update();
}

bool DarkPageMark::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == page) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::StyleChange: // the skin switches by restyling the page
        case QEvent::ParentChange:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DarkPageMark::update()
{
    QWidget* window = page->window();
    if (marked && marked != window)
        mark(marked, page, false);
    marked = window;
    mark(window, page, page->isVisible() && theme::isDark());
}
