#include "Utils/WebFrame.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <glog/logging.h>

UTILS_TIMING_DEFINE(WebFrameTiming)

namespace {

// The address without what may carry a session (query, fragment, user):
// it is shown and logged.
QString ShownAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toDisplayString();
}

QString LoadFailedText(const QUrl& url)
{
    return QStringLiteral("页面加载失败，请检查网络连接后重新打开。\n%1").arg(ShownAddress(url));
}

QString ProcessEndedText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    const QString how = status == QWebEnginePage::CrashedTerminationStatus  ? QStringLiteral("崩溃")
                        : status == QWebEnginePage::KilledTerminationStatus ? QStringLiteral("被终止")
                                                                            : QStringLiteral("已退出");
    return QStringLiteral("页面进程%1（退出码 %2），页面无法显示，请重新打开。").arg(how).arg(exitCode);
}

// Whether a widget above `widget` draws its children through a graphics effect.
bool UnderGraphicsEffect(const QWidget* widget)
{
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (above->graphicsEffect() && above->graphicsEffect()->isEnabled())
            return true;
        if (above->isWindow())
            break;
    }
    return false;
}

} // namespace

WebFrame::WebFrame(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("webFrame"));
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("webView"));
    labMessage = new QLabel(this);
    labMessage->setObjectName(QStringLiteral("labWebMessage"));
    labMessage->setAlignment(Qt::AlignCenter);
    labMessage->setWordWrap(true);
    labMessage->setTextFormat(Qt::PlainText);
    stack->addWidget(view);
    stack->addWidget(labMessage);
    view->installEventFilter(this);
    Watch(view->page());

    hiddenAgain = new QTimer(this);
    hiddenAgain->setSingleShot(true);
    connect(hiddenAgain, &QTimer::timeout, this, &WebFrame::HideAgain);
}

WebFrame::~WebFrame() = default;

void WebFrame::SetPage(QWebEnginePage* page)
{
    view->setPage(page);
    Watch(page);
}

QString WebFrame::Message() const
{
    return stack->currentWidget() == labMessage ? labMessage->text() : QString();
}

void WebFrame::Watch(QWebEnginePage* page)
{
    if (watched)
        disconnect(watched, nullptr, this, nullptr);
    watched = page;
    if (!page)
        return;
    connect(page, &QWebEnginePage::loadStarted, this, &WebFrame::ShowPage);
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        if (ok) {
            ShowPage();
            return;
        }
        LOG(WARNING) << "页面加载失败 " << ShownAddress(page->requestedUrl()).toStdString();
        ShowMessage(LoadFailedText(page->requestedUrl()));
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                LOG(WARNING) << "页面进程结束 状态 " << status << " 退出码 " << exitCode;
                ShowMessage(ProcessEndedText(status, exitCode));
            });
}

void WebFrame::ShowMessage(const QString& text)
{
    labMessage->setText(text);
    stack->setCurrentWidget(labMessage);
}

void WebFrame::ShowPage()
{
    stack->setCurrentWidget(view);
}

// The view draws its page in a child that renders into a texture, which the
// window composes on screen by itself. A graphics effect above draws its
// children from a picture it takes when it repaints, and a new frame of the
// page repaints nothing in the window: the effect would keep showing the page
// as it was at the last repaint (blank at start). So while an effect sits
// above, each new frame of the page (the child's update timer firing) also
// repaints the view. Each such repaint redraws the effect, so a page under an
// effect costs more than one without.
bool WebFrame::eventFilter(QObject* object, QEvent* event)
{
    if (object == view && event->type() == QEvent::Hide) {
        hiddenAgainLeft = 2;
        hiddenAgain->start(WebFrameTiming::Get().hiddenAgain);
    } else if (object == view && event->type() == QEvent::Show) {
        hiddenAgain->stop();
    } else if (object == view && event->type() == QEvent::ChildAdded) {
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (object != view && event->type() == QEvent::Timer && UnderGraphicsEffect(view)) {
        view->update();
    }
    return QWidget::eventFilter(object, event);
}

// Hidden while the engine was drawing its first frames (the window closed to
// the tray as the page came), the engine's compositor went on asking for a
// frame 60 times a second for as long as the view stayed hidden, though the
// page drew nothing: half a percent of a core in the tray. Shown and hidden
// again later, it stops. So a while after the view is hidden, the child that
// carries the page on screen (the view's focus proxy) is told once more that
// it was shown and hidden; nothing reaches the screen. A loaded machine can
// still be drawing the first frames then, so it is told twice more, each
// time after twice the wait before.
void WebFrame::HideAgain()
{
    QWidget* engine = view->focusProxy();
    if (view->isVisible() || !engine)
        return;
    QShowEvent shown;
    QCoreApplication::sendEvent(engine, &shown);
    QHideEvent hidden;
    QCoreApplication::sendEvent(engine, &hidden);
    if (hiddenAgainLeft-- > 0)
        hiddenAgain->start(hiddenAgain->interval() * 2);
}
