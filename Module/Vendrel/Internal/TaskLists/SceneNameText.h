#pragma once

#include <QTextEdit>

// The scene column's text of the task tables: the customer's remark in green
// over the scene name, each on one line. A line longer than the cell is cut
// with "…" and the whole remark and name become the cell's tool tip, which
// the table shows (the cell itself lets the mouse through to its row).
class SceneNameText : public QTextEdit {
public:
    SceneNameText();

    void SetTexts(const QString& remark, const QString& scene);
    // Where the column's title begins after leading blanks, the texts begin
    // after as many.
    void SetLeadingBlanks(int count);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Lay();

    // Centres the lines in the cell, the blank first line of a name without
    // remark left out, and keeps the leading blanks' room on the left.
    void Place();

    QString remark;
    QString scene;
    int leadingBlanks = 0;
};
