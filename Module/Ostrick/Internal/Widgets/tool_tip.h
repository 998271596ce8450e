#pragma once
// The module's one shared tool tip: a single line on a small card, below a
// widget or at the pointer. A tool window: it neither grabs the mouse nor
// closes on clicks elsewhere. Created on first use, deleted before the
// application object.
#include <QString>

#include "Widgets/tool_widget.h"

class ToolTip : public ToolWidget {
public:
    // Centred below `anchor`.
    static void showTipAt(QWidget* anchor, const QString& text);
    // Its top centre at the mouse pointer.
    static void showTip(const QString& text);
    // Closes the tip if it exists.
    static void hideTip();
    // The tip, or null before the first show (tests).
    static ToolTip* current();

    QString text() const { return tipText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToolTip();
    static ToolTip* ensure(const QString& text);

    QString tipText;
};
