#pragma once

#include <QToolButton>

#include "Utils/UtilsExport.h"
#include "Utils/WgtTool.h"

// A small button that shows its tip while the mouse rests on it.
class UTILS_EXPORT TipsButton : public QToolButton {
    Q_OBJECT

public:
    explicit TipsButton(QWidget* parent = nullptr);
    ~TipsButton() override;

    void SetTip(const QString& text, WgtTool::Position position);
    // The same with a plain position value (WgtTool::ToPosition).
    void SetTip(const QString& text, int position);
    WgtTool::Position TipPos() const;
    QString Tip() const;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString tip;
    WgtTool::Position position = WgtTool::Below;
};
