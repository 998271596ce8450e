#pragma once

#include <QWidget>

#include "Utils/UtilsExport.h"

class QLabel;
class QListWidget;

// The vertical menu of a module's main page: a logo above a list of entries.
class UTILS_EXPORT MenuBar : public QWidget {
    Q_OBJECT

public:
    explicit MenuBar(QWidget* parent = nullptr);
    ~MenuBar() override;

    void Add(const QString& text, const QString& icon);
    // Row i of the view is entry i.
    QListWidget* GetView() const;
    int CurrentIndex() const;

signals:
    void SglChanged(int index);

public slots:
    // Marks an entry current; signals only when that changed.
    void SlotSetCurrent(int index);

private:
    QWidget* wgtBackground = nullptr;
    QLabel* labLogo = nullptr;
    QListWidget* lwMenu = nullptr;
    int current = -1;
};
