#pragma once
// What every paged list shares whatever its row type: the form with its ten
// list items, the pager and the "nothing found" state. ListWidget<Row, Entry>
// adds the entries and the rows. GUI thread only.
#include <QMutex>
#include <QWidget>
#include <memory>

#include "TaskView/page_switch.h"

namespace Ui {
class ListWidget;
}
class QListWidget;

class ListWidgetBase : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageSize = 10;

    ~ListWidgetBase() override;

    // Fills the rows of the current page.
    virtual void refresh() = 0;

    int currentPage() const;
    void setCurrentPage(int page);
    int totalPages() const;
    void setTotalPages(int pages);

protected:
    explicit ListWidgetBase(QWidget* parent);

    // Where a row is made: its item puts it there, so it is not moved (and
    // restyled, its whole tree) after it took its sheet.
    QWidget* rowParent() const;
    // Appends the row as the widget of a new list item sized to it.
    void addRow(QWidget* row);
    QWidget* rowAt(int index) const;
    // Shows the entries' pages and returns the current one.
    int fitPages(int count);
    void setRowShown(int index, bool shown);
    bool isRowShown(int index) const;

    void paintEvent(QPaintEvent* event) override;

    QMutex mutex;

private:
    std::unique_ptr<Ui::ListWidget> ui;
    std::unique_ptr<PageSwitch> pager;
};
