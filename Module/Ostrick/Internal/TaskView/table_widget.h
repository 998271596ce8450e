#pragma once
// The table mode of the task pages: twenty painted rows a page under a header
// whose first section toggles "check all", a pager, a wait animation every
// cell can show and a "nothing found" state. The page hands over complete
// rows (already filtered and ordered); the table pages through them and
// reports clicks and check-all requests. GUI thread only.
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "TaskView/page_switch.h"

namespace Ui {
class TableWidget;
}
class QModelIndex;
class QStandardItemModel;
class HorizontalHeaderView;
class TableItemDelegate;
class WaitAnimationWidget;

class TableWidget : public QWidget {
    Q_OBJECT

public:
    struct HeaderItem {
        QString title;
        int32_t centered = 0;   // 0: left with a 10-px inset; otherwise centred
        bool checkable = false; // the section shows the check-all box
    };

    enum ItemKind {
        Empty = 0,
        CheckText = 1,
        Text = 2,
        Progress = 3,
        Button = 4,
        IconText = 5,
        Status = 6,
        Loading = 7
    };

    // One cell; column 0 carries the row's task id.
    struct DataForItem {
        int32_t kind = Empty;
        QString color{}; // text colour (empty: the skin's), the dot of Status
        QString icon{};  // IconText
        int32_t progress = 0;
        QString text{};
        bool checked = false;
        QString taskId{};
        bool centered = false;
        bool hasTip = false;
        QString tip{};
        bool textFlag = false;
    };

    using RowItems = QMap<int, DataForItem>;
    using Rows = QMap<int, RowItems>;

    static constexpr int kPageSize = 20;
    static constexpr int kRowHeight = 54;

    TableWidget(const QList<HeaderItem>& headerItems, QWidget* parent);
    ~TableWidget() override;

    // Replaces the rows (keyed 0..n-1 in display order) and refills; the
    // current page stays within the new page count.
    void setData(const Rows& rows);
    void refresh();

    // The item of a cell of the current page (model rows 0..19); a cell
    // without an item record reads as a default item.
    DataForItem itemAt(int row, int column) const;
    QString taskIdAt(int row) const;
    // Task ids of the shown rows whose column-0 item is checked.
    QStringList checkedIds() const;
    void clearCheckAll();

    void setFixedColumnWidth(int column, int width);
    void setColumnHidden(int column, bool hidden);
    int columnCount() const;

    int currentPage() const;
    void setCurrentPage(int page);
    int totalPages() const;
    void setTotalPages(int pages);

signals:
    void sglMouseClicked(int row, int col);
    void sglCheckedAll(QStringList taskIds, bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void slotMouseClicked(const QModelIndex& index);
    void slotCheckedAll(bool checked);

private:
    void setupView(const QList<HeaderItem>& headerItems);
    WaitAnimationWidget* cellWidget(int row, int column) const;
    QStringList shownTaskIds(bool checkedOnly) const;

    std::unique_ptr<Ui::TableWidget> ui;
    TableItemDelegate* delegate;
    QMap<int, int> fixedWidths;
    QMutex mutex;
    Rows rows;
    QStandardItemModel* model = nullptr;
    HorizontalHeaderView* header = nullptr;
    std::unique_ptr<PageSwitch> pager;
};

Q_DECLARE_METATYPE(TableWidget::DataForItem)
