#pragma once

#include <QString>

#include "Utils/UtilsExport.h"
#include "Utils/WgtTool.h"

class QLabel;

// A short-lived tip next to a widget; one tip exists at a time and hides
// itself after a moment.
class UTILS_EXPORT ToolTip : public WgtTool {
    Q_OBJECT

public:
    static void Show(QWidget* anchor, const QString& text, WgtTool::Position position);
    // The same with a plain position value (WgtTool::ToPosition).
    static void Show(QWidget* anchor, const QString& text, int position);
    static void Hide();
    // The tip currently up, or null (tests read its text).
    static ToolTip* Current();

    QString Text() const;

private:
    ToolTip();
    QLabel* labText = nullptr;
    class QTimer* hideTimer = nullptr;
};
