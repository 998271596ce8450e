#include "StartupProbe.h"

#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace StartupProbe {
namespace {

// The first child of that class (and name, when given) on show: the pages of
// other brand tabs carry the same names.
QWidget* Visible(QWidget* window, const char* className, const char* name = nullptr)
{
    for (QWidget* child : window->findChildren<QWidget*>(name ? QString::fromLatin1(name) : QString())) {
        if (child->inherits(className) && child->isVisible())
            return child;
    }
    return nullptr;
}

// A web view on show whose page has come: its title is the document's own,
// not the address it shows while loading. Read through the meta-object, so
// the probe (which the bare windows link too) pulls in no web engine.
bool WebPageLoaded(QWidget* view)
{
    const QString title = view->property("title").toString();
    return !title.isEmpty() && title != view->property("url").toUrl().toString();
}

} // namespace

void SignIn(QWidget* window, std::function<void()> done)
{
    // "name / password"; empty for a brand without accounts, whose page is
    // enough.
    const QStringList account = qEnvironmentVariable("DOCK_STARTUP_PROBE_SIGNIN").split(QStringLiteral(" / "));
    auto clicked = std::make_shared<bool>(false);
    auto* poll = new QTimer(window);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        // The pages may be built after the first expose: look again each time.
        if (auto* user = qobject_cast<QLineEdit*>(Visible(window, "QLineEdit", "leUser"))) {
            auto* password = qobject_cast<QLineEdit*>(Visible(window, "QLineEdit", "lePass"));
            auto* login = qobject_cast<QToolButton*>(Visible(window, "QToolButton", "btnLogin"));
            if (*clicked || account.size() != 2 || !password || !login)
                return; // the answer is on its way, or this page cannot be signed in here
            user->setText(account[0]);
            password->setText(account[1]);
            login->click();
            *clicked = true;
            return;
        }
        QWidget* view = Visible(window, "QWebEngineView");
        if (view && !WebPageLoaded(view))
            return;
        if (!*clicked && !view)
            return; // neither a login page nor a web page on show yet
        poll->deleteLater();
        Mark("signed-in");
        done();
    });
    poll->start();
}

} // namespace StartupProbe
