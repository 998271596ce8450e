#include "HostPage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QList>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <Utils/WebFrame.h>

#include <glog/logging.h>

#include "HostPageSettings.h"
#include "PageBridge.h"

// A static library's resources join the application only when asked for,
// and the macro must be used outside any namespace.
static void InitHostPageResources()
{
    Q_INIT_RESOURCE(HostPage);
}

namespace {

QList<QPointer<WgtHostPage>>& Pages()
{
    static QList<QPointer<WgtHostPage>> pages;
    return pages;
}

// The pages must go before the web engine's own clean-up, which runs among
// the application's post routines; a routine added after the engine started
// runs ahead of it.
void DeletePages()
{
    for (const QPointer<WgtHostPage>& page : Pages())
        delete page.data();
    Pages().clear();
}

void Track(WgtHostPage* page)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(DeletePages);
    }
    Pages() << page;
}

QString ReadResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG(ERROR) << "读取资源失败: " << path.toStdString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript BridgeScript()
{
    InitHostPageResources();
    QWebEngineScript script;
    script.setName(QStringLiteral("TrayDockBridge"));
    script.setSourceCode(ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') +
                         ReadResource(QStringLiteral(":/ZentiqHostPage/Bootstrap.js")));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

WgtHostPage* WgtHostPage::Attach(QWidget* moduleWidget)
{
    if (auto* laid = moduleWidget->findChild<WgtHostPage*>())
        return laid;
    auto* frame = moduleWidget->findChild<QWidget*>(QStringLiteral("wgtBackground"), Qt::FindDirectChildrenOnly);
    if (!frame || !frame->layout()) {
        LOG(ERROR) << "模块页面没有可放网页的背景";
        return nullptr;
    }
    auto* page = new WgtHostPage(moduleWidget, HostPageSettings::PageUrl(), frame);
    frame->layout()->addWidget(page);
    return page;
}

WgtHostPage::WgtHostPage(QObject* target, const QUrl& url, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wgtHostPage"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // A page that cannot be shown leaves a readable message in its place.
    frame = new WebFrame(this);
    view = frame->View();
    auto* page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), view);
    frame->SetPage(page);
    layout->addWidget(frame);

    channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("bridge"), new PageBridge(target, page, url, channel));
    // Until shown: see hideEvent.
    channel->setBlockUpdates(true);
    for (QObject* child : channel->children()) {
        if (child->inherits("QMetaObjectPublisher"))
            child->installEventFilter(this);
    }
    page->setWebChannel(channel);
    page->scripts().insert(BridgeScript());

    Track(this);
    view->load(url);
}

// The host loads this library when the Zentiq tab's page is first laid, and
// finds this entry by name: a host that never lays the page never loads the
// web engine.
extern "C" Q_DECL_EXPORT QWidget* ZentiqHostPageAttach(QWidget* moduleWidget)
{
    return WgtHostPage::Attach(moduleWidget);
}

// Once the page has connected, the channel looks for property changes to send
// it 20 times a second, whether the page is seen or not, though the bridge's
// only property that could change is its object name. While the page is
// hidden (another tab current, the window in the tray) updates are held, which
// stops that timer; shown, they pass again and a change starts it again.
// Calls and their answers pass either way.
bool WgtHostPage::eventFilter(QObject* watched, QEvent* event)
{
    // A page that connects while hidden starts the channel's timer all the
    // same: its first tick lets the held updates pass and holds them again,
    // which stops it.
    if (event->type() == QEvent::Timer && !isVisible() && channel->blockUpdates()) {
        channel->setBlockUpdates(false);
        channel->setBlockUpdates(true);
    }
    return QWidget::eventFilter(watched, event);
}

void WgtHostPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    channel->setBlockUpdates(false);
}

void WgtHostPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    channel->setBlockUpdates(true);
}
