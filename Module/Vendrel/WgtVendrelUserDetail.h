#pragma once
// The pop-up under the user bar's avatar: avatar, name and balance again,
// with recharge, change password, log out and the web site. It hides when
// the mouse leaves it.
#include <Utils/WgtUserDetail.h>

namespace Ui {
class WgtVendrelUserDetail;
}

class WgtVendrelUserDetail : public WgtUserDetail {
    Q_OBJECT

public:
    explicit WgtVendrelUserDetail(QWidget* parent);
    ~WgtVendrelUserDetail() override;

private:
    Ui::WgtVendrelUserDetail* ui;
};
