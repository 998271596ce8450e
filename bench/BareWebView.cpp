// The start-up benchmark's baseline for a host whose page is a web page: a
// bare Qt window of the host's size holding one web view, made the plain way
// (the shared GL context asked for at start, the page loaded before show).
// The probe marks "usable" once the page has loaded.
//   BareWebView --url <url>          the window loading that page
//   BareWebView --tray --url <url>   the same with a tray icon shown first
#include "StartupProbe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char** argv)
{
    StartupProbe::Mark("main");
    // The web engine refuses to start as root with its sandbox on; the
    // benchmark's environment turns it off there, as the host does.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StartupProbe::Mark("application");
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare web view"));
    window.resize(1350, 800);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QWebEngineView(&window);
    layout->addWidget(view);
    if (args.contains(QStringLiteral("--tray"))) {
        QPixmap icon(32, 32);
        icon.fill(Qt::darkCyan);
        auto* tray = new QSystemTrayIcon(QIcon(icon), &window);
        tray->show();
        StartupProbe::Mark("tray");
    }
    const int at = args.indexOf(QStringLiteral("--url"));
    view->load(QUrl(at > 0 ? args.value(at + 1) : QString()));
    window.show();
    StartupProbe::Mark("shown");
    StartupProbe::WatchExpose(&window);
    return app.exec();
}
