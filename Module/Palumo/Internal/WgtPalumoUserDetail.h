#pragma once
// The pop-up below the avatar: name, balance, avatar, recharge, password
// change, sign-out and the product web site. It hides when the mouse leaves.
#include <QImage>
#include <QString>

#include <Utils/WgtTool.h>

namespace Ui {
class WgtPalumoUserDetail;
}

class WgtPalumoUserDetail : public WgtTool
{
    Q_OBJECT

public:
    explicit WgtPalumoUserDetail(QWidget* parent);
    ~WgtPalumoUserDetail() override;

    void SetData(const QString& name, const QString& balance, const QImage& avatar);

protected:
    bool event(QEvent* event) override;

private:
    Ui::WgtPalumoUserDetail* ui;
};
