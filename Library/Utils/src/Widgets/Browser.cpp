#include "Utils/Browser.h"

#include <QDesktopServices>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "TitledFrame.h"
#include "Utils/OpenLink.h"
#include "Utils/WebFrame.h"
#include "Utils/WebViews.h"

Browser::Browser(QWidget* parent, const QString& address, const QString& title)
    : Dialog(parent, false)
    , url(address)
{
    setObjectName("Browser");
    setWindowTitle(title);
    resize(1100, 720);

    const auto frame = TitledFrame::Build(this, title);
    wgtBackground = frame.wgtBackground;
    wgtTitle = frame.wgtTitle;
    labTitle = frame.labTitle;
    frame.titleRow->setSpacing(10);
    btnJumpBrowser = new QToolButton(wgtTitle);
    btnJumpBrowser->setObjectName("btnJumpBrowser");
    btnJumpBrowser->setText(QStringLiteral("在浏览器中打开"));
    btnJumpBrowser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnJumpBrowser->setFixedHeight(26);
    frame.titleRow->addWidget(btnJumpBrowser);
    btnClose = TitledFrame::AddCloseButton(frame);

    // A page that cannot be shown leaves a readable message in its place.
    webFrame = WebViews::NewFrame(wgtBackground, QUrl::fromUserInput(url));
    if (webFrame) {
        // Asked through WebPane: WebFrame's own type information lives in
        // the web library alone, which the sanitizers' type check would name.
        const WebPane* pane = webFrame;
        view = pane->View();
        frame.column->addWidget(webFrame, 1);
    }

    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnJumpBrowser, &QToolButton::clicked, this, [this] { OpenLinkOrSay(this, QUrl(url)); });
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

WebFrame* Browser::Frame() const
{
    return webFrame;
}
