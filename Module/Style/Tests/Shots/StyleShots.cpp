// Screenshot tool (not installed, not a test): dresses the widget gallery in
// each brand's sheet, as the module root widgets are dressed, and saves one
// picture per brand plus one of Qt's own file dialog under the base sheet.
//
// Usage: StyleShots <folder>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Gallery/Gallery.h"
#include "StyleController.h"

// Stand-ins carrying the module root class names the brand sheets select.
class WgtVendrel : public QWidget {
    Q_OBJECT
};
class WgtOstrick : public QWidget {
    Q_OBJECT
};
class WgtPalumo : public QWidget {
    Q_OBJECT
};
class WgtZentiq : public QWidget {
    Q_OBJECT
};

namespace {

void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class Root>
QWidget* BrandPage(const QString& brand)
{
    auto* root = new Root;
    root->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(root);
    layout->addWidget(Gallery::BuildMainPage(), 1);
    layout->addWidget(Gallery::BuildBoxesPage());
    root->resize(1200, 1000);
    StyleController::Register(root, QString(":/StyleSheet/%1.qss").arg(brand));
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);

    const std::pair<QString, QWidget*> pages[] = {
        {"Vendrel", BrandPage<WgtVendrel>("Vendrel")},
        {"Ostrick", BrandPage<WgtOstrick>("Ostrick")},
        {"Palumo", BrandPage<WgtPalumo>("Palumo")},
        {"Zentiq", BrandPage<WgtZentiq>("Zentiq")},
    };
    StyleController::Init();

    bool ok = true;
    for (const auto& [brand, page] : pages) {
        page->show();
        Settle();
        ok = page->grab().save(QDir(folder).filePath(brand + ".png")) && ok;
        page->hide();
    }

    QFileDialog dialog(nullptr, "选择文件", QDir::homePath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(800, 500);
    dialog.show();
    Settle();
    ok = dialog.grab().save(QDir(folder).filePath("FileDialog.png")) && ok;
    return ok ? 0 : 1;
}

#include "StyleShots.moc"
