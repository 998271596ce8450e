// The start-up benchmark's baseline: a bare Qt window built the same way as
// the tray host, reporting its first expose through the same probe.
//   BareWindow          a window of the host's size
//   BareWindow --tray   the same with a tray icon shown first, as the host does
// BareWindowCalling (this file built with BARE_WINDOW_CALLS) also takes
//   --call <host:port>  and calls that service every two seconds (BareCalls.h)
#include "StartupProbe.h"

#ifdef BARE_WINDOW_CALLS
#include "BareCalls.h"

#include <memory>
#endif

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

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
