#include "StartupProbe.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace StartupProbe {
namespace {

// The benchmark's clock reading at the spawn; 0 when the probe is off.
long long SpawnMicros()
{
    static const long long spawn = qEnvironmentVariable("DOCK_STARTUP_PROBE").toLongLong();
    return spawn;
}

// The mark at which the window goes to the tray: "exposed", "usable" or none.
QString CloseAt()
{
    return qEnvironmentVariable("DOCK_STARTUP_PROBE_CLOSE");
}

void CloseSoon(QWidget* window)
{
    QTimer::singleShot(0, window, &QWidget::close);
}

// The sign-in field of the page in sight takes what the user types: shown,
// enabled and writable, the window's focus, and dressed by its module's own
// sheet (set on a widget above it), not only by the application's.
bool TakesInput(QLineEdit* field)
{
    if (!field->isVisible() || !field->isEnabled() || field->isReadOnly() || field->window()->focusWidget() != field)
        return false;
    if (!field->style()->inherits("QStyleSheetStyle"))
        return false;
    for (QWidget* above = field->parentWidget(); above; above = above->parentWidget()) {
        if (!above->styleSheet().isEmpty())
            return true;
    }
    return false;
}

class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(QWidget* window)
        : QObject(window)
        , window(window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            Mark("exposed");
            watched->removeEventFilter(this);
            if (CloseAt() == QLatin1String("exposed"))
                CloseSoon(window);
        }
        return false;
    }

private:
    QWidget* window;
};

// Waits, over every event of the application, for the page in sight to be
// in use: the pages may be laid after the first expose, and a web view
// loads its page long after it was made.
class UsableWatch : public QObject {
    Q_OBJECT

public:
    explicit UsableWatch(QWidget* window)
        : QObject(window)
        , window(window)
    {
        // A view shown with the window was shown before this watch.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->inherits("QWebEngineView"))
                WatchView(child);
        }
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Paint && type != QEvent::Show && type != QEvent::Hide)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == window && type == QEvent::Hide) {
            Stop(); // in the tray before any page was in use: nothing more to wait for
            return false;
        }
        if (widget->window() != window)
            return false;
        if (type == QEvent::Paint && !checking && widget->objectName() == QLatin1String("leUser")) {
            auto* field = qobject_cast<QLineEdit*>(widget);
            if (field && TakesInput(field)) {
                // Painted as it should be; in use once the event loop is free
                // to take a key, after what was queued with this picture.
                checking = true;
                QTimer::singleShot(0, this, [this, field = QPointer<QLineEdit>(field)] {
                    checking = false;
                    if (field && TakesInput(field))
                        Usable();
                });
            }
        }
        if (type == QEvent::Show && widget->inherits("QWebEngineView"))
            WatchView(widget);
        return false;
    }

private slots:
    void SlotLoadFinished(bool ok)
    {
        auto* view = qobject_cast<QWidget*>(sender());
        if (ok && view && view->isVisible())
            Usable();
    }

private:
    void WatchView(QWidget* view)
    {
        if (views.contains(view))
            return;
        views.insert(view);
        connect(view, SIGNAL(loadFinished(bool)), this, SLOT(SlotLoadFinished(bool)));
    }

    void Stop()
    {
        if (stopped)
            return;
        stopped = true;
        qApp->removeEventFilter(this);
        for (QWidget* view : std::as_const(views))
            disconnect(view, nullptr, this, nullptr);
    }

    void Usable()
    {
        if (stopped)
            return;
        Stop();
        Mark("usable");
        QWidget* shown = window;
        auto close = [shown] {
            if (!CloseAt().isEmpty())
                CloseSoon(shown);
        };
        if (qEnvironmentVariableIsSet("DOCK_STARTUP_PROBE_SIGNIN"))
            SignIn(window, close);
        else if (CloseAt() == QLatin1String("usable"))
            CloseSoon(window);
    }

    QWidget* window;
    QSet<QWidget*> views;
    bool checking = false;
    bool stopped = false;
};

} // namespace

bool Enabled()
{
    return SpawnMicros() > 0;
}

void Mark(const char* step)
{
    if (!Enabled())
        return;
    using namespace std::chrono;
    const long long now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    std::printf("dock-probe %s %.1f\n", step, double(now - SpawnMicros()) / 1000.0);
    std::fflush(stdout);
}

void WatchExpose(QWidget* window)
{
    // Called after show(): the native window exists, its expose and first
    // paint come later through the event loop.
    if (!Enabled() || !window->windowHandle())
        return;
    window->windowHandle()->installEventFilter(new ExposeWatch(window));
    new UsableWatch(window);
}

} // namespace StartupProbe

#include "StartupProbe.moc"
