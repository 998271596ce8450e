#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

#include "Utils/UtilsExport.h"

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// A row of checkable tabs. The first tab added (also after Clear()) becomes
// current without a signal; -1 only while the bar has no tab.
class UTILS_EXPORT TabBar : public QWidget {
    Q_OBJECT

public:
    explicit TabBar(QWidget* parent = nullptr);
    ~TabBar() override;

    // Appends a tab; `width` 0 lets the tab size itself.
    void Add(const QString& text, const QString& icon, int width, const QVariant& data);
    void SetSpacing(int spacing);
    void SetItemText(int index, const QString& text);
    // A hidden tab takes no room and cannot be clicked; it can still be made
    // current by SlotSetCurrent.
    void SetItemVisible(int index, bool visible);
    void Clear();

    int Count() const;
    int CurrentIndex() const;
    QVariant CurData() const;
    QString ItemText(int index) const;

signals:
    void SglChanged(int index);
    void SglDataChanged(const QVariant& data);

public slots:
    // Makes tab `index` current and signals when that changed; an index
    // outside the tabs does nothing.
    void SlotSetCurrent(int index);

private:
    QWidget* wgtBackground = nullptr;
    QHBoxLayout* layout = nullptr;
    QButtonGroup* group = nullptr;
    QList<QToolButton*> buttons;
    QList<QVariant> datas;
    int current = -1;
};
