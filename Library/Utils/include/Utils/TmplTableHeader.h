#pragma once

#include <QHeaderView>
#include <QList>

#include <memory>

#include "Utils/TmplTableHeaderItem.h"
#include "Utils/UtilsExport.h"

// The horizontal header of a template table: titles from the descriptors and
// a check-all box in section 0.
class UTILS_EXPORT TmplTableHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit TmplTableHeader(QWidget* parent = nullptr);
    ~TmplTableHeader() override;

    void SetData(const QList<std::shared_ptr<TmplTableHeaderItem>>& columns);
    // Sets the check-all box without signalling and repaints it.
    void SetChecked(bool checked);
    bool IsChecked() const;
    QRect CheckBoxRect() const;

    // What a section's title shows: the whole title, its font and the
    // rectangle it is drawn in (viewport coordinates). paintSection draws
    // from these; tests read them through the meta-object to check a title
    // fits its section, as the header keeps its titles out of the model.
    Q_INVOKABLE QString SectionTitle(int logicalIndex) const;
    Q_INVOKABLE QFont SectionTitleFont(int logicalIndex) const;
    Q_INVOKABLE QRect SectionTitleRect(int logicalIndex) const;

signals:
    // The user toggled the check-all box.
    void SglChecked(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect CheckBoxRectIn(const QRect& section) const;
    QRect TitleRectIn(const QRect& section) const;
    const TmplTableHeaderItem* Column(int logicalIndex) const;
    QList<std::shared_ptr<TmplTableHeaderItem>> columns;
    bool checked = false;
    bool pressedOnBox = false;
};
