#pragma once
// The customer-service card "在线客服" below the main page's customer button:
// working hours and the button that opens the after-sales chat in the
// default browser. A pop-up: it closes when the customer clicks elsewhere.
#include <memory>

#include "Widgets/tool_widget.h"

namespace Ui {
class CustomerWidget;
}

class CustomerWidget : public ToolWidget {
    Q_OBJECT

public:
    explicit CustomerWidget(QWidget* parent = nullptr);
    ~CustomerWidget() override;

private:
    std::unique_ptr<Ui::CustomerWidget> ui;
};
