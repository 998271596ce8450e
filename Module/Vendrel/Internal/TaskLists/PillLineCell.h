#pragma once
// The read-only line of the camera and range cells of the task tables: its
// text after three blanks, on the grey pill of a group row. A text longer
// than the cell is cut with "…" and is the cell's whole tool tip.
#include <QLineEdit>

class PillLineCell : public QLineEdit {
public:
    PillLineCell();

protected:
    void ShowLine(bool group, const QString& text);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Lay();

    bool group = false;
    QString full;
};
