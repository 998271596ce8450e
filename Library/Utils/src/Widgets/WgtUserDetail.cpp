/*
 * Fills a drop-down user panel whose child widgets are handed in from outside. Wire() must run
 * before SetData(), which writes straight through the stored parts. Call Wire() once, as a further
 * call would connect the buttons again and run each action twice.
 */
#include "Utils/WgtUserDetail.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QUrl>

#include "Utils/OpenLink.h"
#include "Utils/Shadow.h"
#include "Utils/WgtUserIcon.h"

WgtUserDetail::WgtUserDetail(QWidget* parent)
    : WgtTool(parent)
{
}

WgtUserDetail::~WgtUserDetail() = default;

void WgtUserDetail::Wire(const Parts& formParts, const Actions& actions)
{
    parts = formParts;
    Shadow::AddRecharge(parts.recharge);
    SetPos(WgtTool::DropDown);

    connect(parts.logout, &QAbstractButton::clicked, this, [logout = actions.logout]() { logout(); });
    // Slots run in the order they were connected, so the logout action runs before the panel
    // closes.
    connect(parts.logout, &QAbstractButton::clicked, this, &QWidget::close);
    connect(parts.recharge, &QAbstractButton::clicked, this, [recharge = actions.recharge]() { recharge(); });
    connect(parts.web, &QAbstractButton::clicked, this, [this, site = actions.webSite]() {
        hide();
        // The address is asked for at the click, not when the button is wired.
        OpenLinkOrSay(parentWidget(), site());
    });
    connect(parts.forgetPassword, &QAbstractButton::clicked, this, [this, page = actions.forgetPasswordPage]() {
        hide();
        OpenLinkOrSay(parentWidget(), page());
    });
}

void WgtUserDetail::SetData(const QString& name, const QString& balance, const QImage& avatar)
{
    parts.name->setText(name);
    parts.balance->setText(balance);
    parts.avatar->image = avatar;
    // Assigning the image does not repaint by itself.
    parts.avatar->update();
}

bool WgtUserDetail::event(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        hide();
    return WgtTool::event(event);
}
