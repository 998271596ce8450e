/*
 * Sets up the service card and opens the customer-service address in the browser when its button
 * is clicked, with an error message if that fails.
 */
#include "Widgets/customer_widget.h"

#include "Common/session_settings.h"
#include "Common/sysutil.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_customer_widget.h"

CustomerWidget::CustomerWidget(QWidget* parent)
    : ToolWidget(parent, 16)
    , ui(std::make_unique<Ui::CustomerWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("customer_widget"));
    ui->btnCustomerQQ->setIcon(QIcon(QStringLiteral(":/Image/Ostrick/WeChat.png")));
    // The card stays open whatever the browser does.
    connect(ui->btnCustomerQQ, &QToolButton::clicked, this, [] {
        // The address is read at each click, not when the card is built.
        if (!sysutil::openUrl(sessionSettings::customerServiceUrl()))
            MessageDialog::showOpenUrlError();
    });
}

CustomerWidget::~CustomerWidget() = default;
