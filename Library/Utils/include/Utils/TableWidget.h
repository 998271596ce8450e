#pragma once

#include <QTableWidget>

#include "Utils/UtilsExport.h"

// A table that follows the row under the mouse.
class UTILS_EXPORT TableWidget : public QTableWidget {
    Q_OBJECT

public:
    explicit TableWidget(QWidget* parent = nullptr);
    ~TableWidget() override;

    int EnteredRow() const;

signals:
    // The row under the mouse changed; -1 when the mouse left the rows.
    void SglEnteredRowChanged(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetEnteredRow(int row);
    int enteredRow = -1;
};
