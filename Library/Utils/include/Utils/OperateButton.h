#pragma once

#include <QWidget>

#include "Utils/UtilsExport.h"

class QLabel;

// An icon above a short text, as in a table's action column. Hidden content
// keeps its place in the row.
class UTILS_EXPORT OperateButton : public QWidget {
    Q_OBJECT

public:
    explicit OperateButton(QWidget* parent = nullptr);
    ~OperateButton() override;

    void SetData(const QString& text, const QString& icon);
    void ShowContent();
    void HideContent();
    bool IsContentShown() const;
    QString Text() const;

signals:
    void SglClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* labIcon = nullptr;
    QLabel* labText = nullptr;
    bool shown = true;
    bool pressed = false;
};
