/*
 * Keeps a property on a page's top-level window that tells whether the page is visible in the dark
 * theme. An event filter on the page triggers each update, and labels directly under the window
 * are restyled when the value changes.
 */
#include "Common/dark_page_mark.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include "Common/theme.h"

namespace {

void mark(QWidget* window, bool dark)
{
    // A property that was never set reads as false, so clearing an unmarked window does nothing.
    // Equal values also skip the restyling.
    if (!window || window->property(DarkPageMark::kProperty).toBool() == dark)
        return;
    window->setProperty(DarkPageMark::kProperty, dark);
    // A sheet's rule on an ancestor's property is read at polish time only.
    for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->update();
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
    // The page still receives the event, as the filter only watches.
    return QObject::eventFilter(watched, event);
}

void DarkPageMark::update()
{
    QWidget* window = page->window();
    // After the page moves to another window, the old one must lose its mark or it would stay
    // dark.
    if (marked && marked != window)
        mark(marked, false);
    marked = window;
    mark(window, page->isVisible() && theme::isDark());
}
