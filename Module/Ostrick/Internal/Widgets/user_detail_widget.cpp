#include "Widgets/user_detail_widget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

UserDetailWidget* UserDetailWidget::instance()
{
    // On the heap and deleted before the application object: a widget left
    // to static destruction would outlive it.
    static QPointer<UserDetailWidget> widget = [] {
        auto* created = new UserDetailWidget();
        qAddPostRoutine([] { delete UserDetailWidget::instance(); });
        return created;
    }();
    return widget.data();
}

UserDetailWidget::UserDetailWidget(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("UserDetailWidget"));
    resize(282, 436);
    auto* layout = new QVBoxLayout(this);
    auto label = [this, layout](const char* name, const QString& text) {
        auto* created = new QLabel(text, this);
        created->setObjectName(QString::fromLatin1(name));
        layout->addWidget(created);
        return created;
    };
    labAvatar = label("labAvatar", QString());
    labAvatar->setPixmap(QPixmap(QStringLiteral(":/images/user_no_icon.png")));
    labNickname = label("labNickname", QString());
    labVipLevel = label("labVipLevel", QString());
    labBalance = label("labBalance", QString());
    labRechargeTickets = label("labRechargeTickets", QString());
    labRenderTickets = label("labRenderTickets", QString());
    layout->addStretch(1);
    btnLogOut = new QToolButton(this);
    btnLogOut->setObjectName(QStringLiteral("btnLogOut"));
    btnLogOut->setText(QStringLiteral("退出登录"));
    btnLogOut->setCursor(Qt::PointingHandCursor);
    layout->addWidget(btnLogOut);
    connect(btnLogOut, &QToolButton::clicked, this, [this] {
        hide();
        emit sglLogOut();
    });
}

void UserDetailWidget::setUserDetail(const UserDetail& detail)
{
    labNickname->setText(QString::fromStdString(detail.nickname));
    labVipLevel->setText(QStringLiteral("VIP%1").arg(detail.vipLevel));
    labBalance->setText(QString::fromStdString(detail.balance));
    labRechargeTickets->setText(QString::number(detail.rechargeTickets));
    labRenderTickets->setText(QString::number(detail.renderTickets));
}
