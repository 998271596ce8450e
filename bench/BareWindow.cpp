// The start-up benchmark's baseline: a bare Qt window built the same way as
// the tray host, reporting its first expose through the same probe.
//   BareWindow          a window of the host's size
//   BareWindow --tray   the same with a tray icon shown first, as the host does
#include "StartupProbe.h"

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
    window.show();
    StartupProbe::Mark("shown");
    StartupProbe::WatchExpose(&window);
    return app.exec();
}
