#pragma once
// The customer-service pop-up of the main page: a QR code and its caption.
// Each click makes a new one, deleted when it closes.
#include <Utils/WgtTool.h>

namespace Ui {
class WgtVendrelCustomer;
}

class WgtVendrelCustomer : public WgtTool {
    Q_OBJECT

public:
    explicit WgtVendrelCustomer(QWidget* parent);
    ~WgtVendrelCustomer() override;

private:
    Ui::WgtVendrelCustomer* ui;
};
