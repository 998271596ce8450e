#pragma once
// A label for a text of the service or the customer (a name, a description)
// in a cell of fixed width: a text longer than the cell is cut with "…" and
// its whole is the tool tip. The layout gives it up to the whole text's
// width and may squeeze it to the ellipsis alone.
#include <QLabel>

#include "Utils/UtilsExport.h"

class UTILS_EXPORT WgtElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WgtElidedLabel(QWidget* parent = nullptr);

    // Shows `text`, cut to the label's width when longer.
    void SetFullText(const QString& text);
    QString FullText() const { return full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Elide();
    // The room beside the text: frame, margins and indent.
    int Chrome() const;

    QString full;
};
