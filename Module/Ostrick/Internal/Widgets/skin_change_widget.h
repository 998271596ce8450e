#pragma once
// The skin chooser that hangs below the main page's skin button: one radio
// button per skin; a choice switches the whole module at once.
#include <memory>

#include "Widgets/tool_widget.h"

namespace Ui {
class SkinChangeWidget;
}

class SkinChangeWidget : public ToolWidget {
    Q_OBJECT

public:
    explicit SkinChangeWidget(QWidget* parent = nullptr);
    ~SkinChangeWidget() override;

    // Checks the current skin's button, then shows the chooser at global (x, y).
    void showAt(int x, int y);

public slots:
    void slotSkinChange();

private:
    std::unique_ptr<Ui::SkinChangeWidget> ui;
};
