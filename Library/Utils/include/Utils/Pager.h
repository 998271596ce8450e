#pragma once

#include <QWidget>

#include "Utils/UtilsExport.h"

class QLabel;
class QLineEdit;
class QToolButton;
class ComboBox;

// Page switch under a list: first, previous, next and last page, a page-size
// chooser and a jump box. The simple form shows only the four buttons and the
// page label.
class UTILS_EXPORT Pager : public QWidget {
    Q_OBJECT

public:
    struct Data {
        int currentPage = 1; // 1-based
        int pageCount = 1;
        int totalCount = 0;
        int pageSize = 10;
        bool operator==(const Data&) const = default;
    };

    explicit Pager(QWidget* parent = nullptr);
    ~Pager() override;

    // Takes new data without signalling; the page size is at least 1, the
    // page count at least 1 and the current page within 1..page count.
    void SetData(const Data& data);
    Data GetData() const;
    void ShowSimple();

    // The same moves the buttons make; each signals only on a change.
    void GoTo(int page);
    void SetPageSize(int size);

signals:
    // The user changed the current page or the page size.
    void SglChanged();

private:
    void Refresh();
    static Data Clamped(Data data);

    Data data;
    QWidget* wgtBackground = nullptr;
    QLabel* labTotal = nullptr;
    ComboBox* cbPageSize = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnLast = nullptr;
    QLabel* labPage = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnFinally = nullptr;
    QLabel* labJumpText = nullptr;
    QLineEdit* leJumpPage = nullptr;
    QToolButton* btnJumpPage = nullptr;
};
