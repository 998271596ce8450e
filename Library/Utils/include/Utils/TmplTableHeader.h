#pragma once

#include <QHeaderView>
#include <QList>

#include <memory>

#include "Utils/TmplTableHeaderItem.h"
#include "Utils/UtilsExport.h"

// The horizontal header of a template table: titles from the descriptors and
// a check-all box in section 0.
class UTILS_EXPORT TmplTableHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TmplTableHeader(QWidget* parent = nullptr);
    ~TmplTableHeader() override;

    void SetData(const QList<std::shared_ptr<TmplTableHeaderItem>>& columns);
    // Sets the check-all box without signalling and repaints it.
    void SetChecked(bool checked);
    bool IsChecked() const;
    QRect CheckBoxRect() const;

signals:
    // The user toggled the check-all box.
    void SglChecked(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect CheckBoxRectIn(const QRect& section) const;
    QList<std::shared_ptr<TmplTableHeaderItem>> columns;
    bool checked = false;
    bool pressedOnBox = false;
};
