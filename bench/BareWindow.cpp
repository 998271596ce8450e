// The start-up benchmark's baseline: a bare Qt window built the same way as
// the tray host, reporting its first expose through the same probe.
//   BareWindow          a window of the host's size
//   BareWindow --tray   the same with a tray icon shown first, as the host does
//   BareWindow --spinner <ms>  the same with a 20 x 20 square that paints the
//                       next of 50 prepared frames every <ms>: what a waiting
//                       spinner costs with nothing of the host around it
// BareWindowCalling (this file built with BARE_WINDOW_CALLS) also takes
//   --call <host:port>  and calls that service every two seconds (BareCalls.h)
#include "StartupProbe.h"

#ifdef BARE_WINDOW_CALLS
#include "BareCalls.h"

#include <memory>
#endif

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

// Opaque, so a frame repaints its own 400 pixels only.
class Spinner : public QWidget {
public:
    Spinner(QWidget* parent, int frameMs)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int i = 0; i < 50; ++i) {
            QPixmap frame(20, 20);
            frame.fill(QColor::fromHsv(i * 7, 200, 220));
            frames.push_back(frame);
        }
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            shown = (shown + 1) % int(frames.size());
            update();
        });
        timer->start(frameMs);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, frames[shown]); }

private:
    std::vector<QPixmap> frames;
    int shown = 0;
};

} // namespace

int main(int argc, char** argv)
{
    StartupProbe::Mark("main");
    QApplication app(argc, argv);
    StartupProbe::Mark("application");
    QApplication::setQuitOnLastWindowClosed(false);

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1350, 800);
    if (app.arguments().contains(QStringLiteral("--tray"))) {
        QPixmap icon(32, 32);
        icon.fill(Qt::darkCyan);
        auto* tray = new QSystemTrayIcon(QIcon(icon), &window);
        tray->show();
        StartupProbe::Mark("tray");
    }
    if (const int at = app.arguments().indexOf(QStringLiteral("--spinner")); at > 0)
        (new Spinner(&window, qMax(1, app.arguments().value(at + 1).toInt())))->setGeometry(100, 100, 20, 20);
#ifdef BARE_WINDOW_CALLS
    std::unique_ptr<BareCalls> calls;
    if (const int at = app.arguments().indexOf(QStringLiteral("--call")); at > 0)
        calls = std::make_unique<BareCalls>(app.arguments().value(at + 1).toStdString());
#endif
    window.show();
    StartupProbe::Mark("shown");
    StartupProbe::WatchExpose(&window);
    return app.exec();
}
