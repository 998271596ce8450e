#include "Utils/Browser.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

Browser::Browser(QWidget* parent, const QString& address, const QString& title)
    : Dialog(parent, false), url(address)
{
    setObjectName("Browser");
    setWindowTitle(title);
    resize(1100, 720);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    wgtBackground = new QWidget(this);
    wgtBackground->setObjectName("wgtBackground");
    wgtBackground->setAttribute(Qt::WA_StyledBackground);
    wgtBackground->setAutoFillBackground(true);
    wgtBackground->setBackgroundRole(QPalette::Base);
    outer->addWidget(wgtBackground);

    auto* column = new QVBoxLayout(wgtBackground);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    wgtTitle = new QWidget(wgtBackground);
    wgtTitle->setObjectName("wgtTitle");
    wgtTitle->setAttribute(Qt::WA_StyledBackground);
    wgtTitle->setFixedHeight(40);
    auto* titleRow = new QHBoxLayout(wgtTitle);
    titleRow->setContentsMargins(15, 0, 10, 0);
    titleRow->setSpacing(10);
    labTitle = new QLabel(title, wgtTitle);
    labTitle->setObjectName("labTitle");
    btnJumpBrowser = new QToolButton(wgtTitle);
    btnJumpBrowser->setObjectName("btnJumpBrowser");
    btnJumpBrowser->setText(QStringLiteral("在浏览器中打开"));
    btnJumpBrowser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnJumpBrowser->setFixedHeight(26);
    btnClose = new QToolButton(wgtTitle);
    btnClose->setObjectName("btnClose");
    btnClose->setText(QStringLiteral("×"));
    btnClose->setFixedSize(20, 20);
    titleRow->addWidget(labTitle);
    titleRow->addStretch();
    titleRow->addWidget(btnJumpBrowser);
    titleRow->addWidget(btnClose);
    column->addWidget(wgtTitle);

    view = new QWebEngineView(wgtBackground);
    view->setObjectName("webView");
    column->addWidget(view, 1);

    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnJumpBrowser, &QToolButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl(url)); });
    view->load(QUrl::fromUserInput(url));
}

Browser::~Browser() = default;

QString Browser::Url() const
{
    return url;
}

QWebEngineView* Browser::View() const
{
    return view;
}
