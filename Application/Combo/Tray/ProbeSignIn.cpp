#include "StartupProbe.h"

#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace StartupProbe {
namespace {

// The first child of that class and name on show: the pages of other brand
// tabs carry the same names.
QWidget* Visible(QWidget* window, const char* className, const char* name)
{
    for (QWidget* child : window->findChildren<QWidget*>(QString::fromLatin1(name))) {
        if (child->inherits(className) && child->isVisible())
            return child;
    }
    return nullptr;
}

} // namespace

void SignIn(QWidget* window, std::function<void()> done)
{
    // "name / password"; empty for a brand without accounts, whose page in
    // use is all there is.
    const QStringList account = qEnvironmentVariable("DOCK_STARTUP_PROBE_SIGNIN").split(QStringLiteral(" / "));
    if (account.size() != 2) {
        Mark("signed-in");
        done();
        return;
    }
    auto clicked = std::make_shared<bool>(false);
    auto* poll = new QTimer(window);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        if (auto* user = qobject_cast<QLineEdit*>(Visible(window, "QLineEdit", "leUser"))) {
            auto* password = qobject_cast<QLineEdit*>(Visible(window, "QLineEdit", "lePass"));
            auto* login = qobject_cast<QToolButton*>(Visible(window, "QToolButton", "btnLogin"));
            if (*clicked || !password || !login)
                return; // the answer is on its way, or this page cannot be signed in here
            user->setText(account[0]);
            password->setText(account[1]);
            login->click();
            *clicked = true;
            return;
        }
        if (!*clicked)
            return; // no login page on show yet
        poll->deleteLater();
        Mark("signed-in");
        done();
    });
    poll->start();
}

} // namespace StartupProbe
