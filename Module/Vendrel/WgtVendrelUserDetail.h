#pragma once
// The pop-up under the user bar's avatar: avatar, name and balance again,
// with recharge, change password, log out and the web site. It hides when
// the mouse leaves it.
#include <QImage>
#include <QString>

#include <Utils/WgtTool.h>

namespace Ui {
class WgtVendrelUserDetail;
}

class WgtVendrelUserDetail : public WgtTool
{
    Q_OBJECT

public:
    explicit WgtVendrelUserDetail(QWidget* parent);
    ~WgtVendrelUserDetail() override;

    void SetData(const QString& name, const QString& balance, const QImage& avatar);

protected:
    bool event(QEvent* event) override;

private:
    Ui::WgtVendrelUserDetail* ui;
};
