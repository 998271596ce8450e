// Shows every widget of the kit. "--sheet FILE" applies a style sheet to the
// application first; "--screenshots DIR" saves pictures of the pages into DIR
// and quits.
#include <QApplication>
#include <QFile>
#include <QStringList>

#include "Gallery.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sheetAt = args.indexOf("--sheet");
    if (sheetAt >= 0) {
        QFile sheet(args.value(sheetAt + 1));
        if (!sheet.open(QIODevice::ReadOnly))
            return 2;
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    const int at = args.indexOf("--screenshots");
    if (at >= 0)
        return Gallery::SaveScreenshots(args.value(at + 1, ".")) ? 0 : 1;
    QWidget* page = Gallery::BuildMainPage();
    page->show();
    QWidget* login = Gallery::BuildLoginPage();
    login->show();
    const int rc = app.exec();
    delete login;
    delete page;
    return rc;
}
