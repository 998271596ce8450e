// Build-time tool: draws every image of the Style resource collection from
// the artwork table (icons of the icon font, shapes, gradients, logos) and
// writes the two resource descriptions: Style.qrc (images and sheets,
// compiled into ModuleLook) and RCC.qrc (the application font, the first face
// of the font file, compiled to "RCC.rcc").
//
// Usage: MakeResources <images.txt> <artwork.txt> <icon-codepoints> <icon-font>
//                      <sheet-dir> <font-file> <out-dir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

#include "Artwork.h"
#include "FirstFace.h"
#include "ImageManifest.h"

namespace {

using Entry = ManifestEntry;

// JPEG has no alpha: the picture over white.
QImage OnWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 8) {
        std::fprintf(stderr, "usage: MakeResources <images.txt> <artwork.txt> <icon-codepoints> <icon-font> "
                             "<sheet-dir> <font-file> <out-dir>\n");
        return 2;
    }
    const QString manifest = QString::fromLocal8Bit(argv[1]);
    const QString sheetDir = QFileInfo(QString::fromLocal8Bit(argv[5])).absoluteFilePath();
    const QString fontFile = QFileInfo(QString::fromLocal8Bit(argv[6])).absoluteFilePath();
    const QString outDir = QFileInfo(QString::fromLocal8Bit(argv[7])).absoluteFilePath();

    QList<Entry> entries;
    if (!ReadImageManifest(manifest, &entries))
        return 1;
    Artwork artwork;
    if (!artwork.load(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                      fontFile))
        return 1;

    QString qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Entry& e : entries) {
        const QString file = outDir + "/Style" + e.path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        const ArtworkEntry* art = artwork.find(e.path);
        if (!art)
            return 1;
        QImage image = artwork.draw(*art, e.width, e.height);
        if (e.path.endsWith(".jpg"))
            image = OnWhite(image);
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        qrc += QString("  <file alias=\"%1\">%2</file>\n").arg(e.path.mid(1), file);
    }
    for (const char* sheet : {"AppBase", "Vendrel", "Ostrick", "Palumo", "Zentiq"}) {
        const QString file = QString("%1/%2.qss").arg(sheetDir, sheet);
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "missing sheet %s\n", qPrintable(file));
            return 1;
        }
        qrc += QString("  <file alias=\"StyleSheet/%1.qss\">%2</file>\n").arg(sheet, file);
    }
    qrc += "</qresource>\n</RCC>\n";

    // The font file's first face alone (FirstFace.h): registered at start.
    const QString appFont = outDir + "/AppFont.otf";
    if (!FirstFace::Write(fontFile, appFont))
        return 1;
    const QString fontQrc = QString("<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n"
                                    "  <file alias=\"Font/Alibaba_PuHuiTi_2.0_55_Regular_55_Regular.ttf\">%1</file>\n"
                                    "</qresource>\n</RCC>\n")
                                .arg(appFont);

    if (!WriteText(outDir + "/Style.qrc", qrc) || !WriteText(outDir + "/RCC.qrc", fontQrc)) {
        std::fprintf(stderr, "cannot write the resource descriptions\n");
        return 1;
    }
    return 0;
}
