#include "StartupProbe.h"

#include <QEvent>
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

class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(QWidget* window) : QObject(window), window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            Mark("exposed");
            watched->removeEventFilter(this);
            QWidget* shown = window;
            auto close = [shown] {
                if (qEnvironmentVariableIsSet("DOCK_STARTUP_PROBE_CLOSE"))
                    QTimer::singleShot(0, shown, &QWidget::close);
            };
            if (qEnvironmentVariableIsSet("DOCK_STARTUP_PROBE_SIGNIN"))
                SignIn(window, close);
            else
                close();
        }
        return false;
    }

private:
    QWidget* window;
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
    // Called after show(): the native window exists, its expose comes later
    // through the event loop.
    if (Enabled() && window->windowHandle())
        window->windowHandle()->installEventFilter(new ExposeWatch(window));
}

} // namespace StartupProbe
