#pragma once
// The pager under the paged list and the task table: first, previous, next
// and last buttons around "current / count". The numbers live in the two
// labels as decimal texts (a text that is no number reads as 0); 0 pages
// hides the pager.
#include <functional>

class QLabel;
class QToolButton;
class QWidget;

class PageSwitch {
public:
    struct Parts {
        QWidget* bar;
        QLabel* current;
        QLabel* count;
        QToolButton* first;
        QToolButton* previous;
        QToolButton* next;
        QToolButton* last;
    };

    // `turned` runs after a button moved to another page (the owner scrolls
    // to the top and refills). Starts at page 0 of 0.
    PageSwitch(QWidget* owner, const Parts& parts, std::function<void()> turned);

    int currentPage() const;
    void setCurrentPage(int page);
    int totalPages() const;
    void setTotalPages(int pages);

    // Pages for `count` entries of `pageSize`; the current page stays within
    // them, the first data opens page 1. Returns the current page.
    int fit(int count, int pageSize);

private:
    void turnTo(int page);

    Parts parts;
    std::function<void()> turned;
};
