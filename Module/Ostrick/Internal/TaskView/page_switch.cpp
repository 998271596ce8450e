/*
 * Keeps the page numbers in the two labels and turns pages on button clicks. fit derives both
 * numbers from the entry count, and the buttons rely on it to keep the current page within the
 * total. The setters only write the labels; turnTo also calls the owner back.
 */
#include "TaskView/page_switch.h"

#include <QLabel>
#include <QToolButton>

PageSwitch::PageSwitch(QWidget* owner, const Parts& parts, std::function<void()> turned)
    : parts(parts)
    , turned(std::move(turned))
{
    setCurrentPage(0);
    setTotalPages(0);
    // The lambdas hold this, so the pager must stay at its address while the buttons can be
    // clicked.
    QObject::connect(parts.first, &QToolButton::clicked, owner, [this] {
        if (totalPages() > 1 && currentPage() != 1)
            turnTo(1);
    });
    QObject::connect(parts.previous, &QToolButton::clicked, owner, [this] {
        if (currentPage() > 1)
            turnTo(currentPage() - 1);
    });
    QObject::connect(parts.next, &QToolButton::clicked, owner, [this] {
        if (currentPage() != totalPages())
            turnTo(currentPage() + 1);
    });
    QObject::connect(parts.last, &QToolButton::clicked, owner, [this] {
        if (currentPage() != totalPages())
            turnTo(totalPages());
    });
}

int PageSwitch::currentPage() const
{
    return parts.current->text().toInt();
}

void PageSwitch::setCurrentPage(int page)
{
    parts.current->setText(QString::number(page));
}

int PageSwitch::totalPages() const
{
    return parts.count->text().toInt();
}

void PageSwitch::setTotalPages(int pages)
{
    parts.count->setText(QString::number(pages));
    parts.bar->setVisible(pages > 0);
}

int PageSwitch::fit(int count, int pageSize)
{
    // Rounds up: 23 entries at 10 a page give 3 pages, so page 5 becomes 3; 0 entries give page 0
    // of 0.
    const int pages = count / pageSize + (count % pageSize != 0 ? 1 : 0);
    int current = qMin(pages, currentPage());
    if (current == 0 && count != 0)
        current = 1;
    setCurrentPage(current);
    setTotalPages(pages);
    return current;
}

void PageSwitch::turnTo(int page)
{
    // The label must change first, because the owner's refill reads the page back through fit.
    setCurrentPage(page);
    turned();
}
