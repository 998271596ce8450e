// Build-time tool: draws a labelled placeholder for every image of the Style
// resource collection (the artwork is not part of the repository) and writes
// the two resource descriptions: Style.qrc (images and sheets, compiled into
// ModuleLook) and RCC.qrc (the application font, compiled to "RCC.rcc").
//
// Usage: MakeResources <images.txt> <sheet-dir> <font-file> <out-dir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

#include "ImageManifest.h"

namespace {

using Entry = ManifestEntry;

QColor FolderColour(const QString& path)
{
    if (path.startsWith("/Image/Vendrel/")) return QColor("#1FAF67");
    if (path.startsWith("/Image/Ostrick/")) return QColor("#3E8EF7");
    if (path.startsWith("/Image/Palumo/")) return QColor("#009284");
    if (path.startsWith("/Image/Zentiq/")) return QColor("#0E67E6");
    if (path.startsWith("/Image/Light/")) return QColor("#7A8A88");
    return QColor("#E08A00");
}

QImage Draw(const Entry& e)
{
    QImage image(e.width, e.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = FolderColour(e.path);
    const bool large = e.width > 64 || e.height > 64;
    const QRectF box(0.5, 0.5, e.width - 1.0, e.height - 1.0);
    if (large) {
        // Backgrounds and banners: a light tint with the label, so a
        // screenshot shows which picture stands where.
        QColor tint = colour;
        tint.setAlpha(40);
        p.setBrush(tint);
        p.setPen(QPen(colour, 1));
        p.drawRoundedRect(box, 4, 4);
    } else {
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, e.width / 5.0, e.height / 5.0);
    }
    QFont font;
    font.setPixelSize(qMax(6, qMin(e.height * 2 / 3, large ? 28 : 40)));
    font.setBold(true);
    p.setFont(font);
    // Shrink the label until it fits the picture.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(e.label) > e.width - 2) {
        font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
    }
    p.setPen(large ? colour.darker(140) : QColor(Qt::white));
    p.drawText(box, Qt::AlignCenter, e.label);
    return image;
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
    if (argc != 5) {
        std::fprintf(stderr, "usage: MakeResources <images.txt> <sheet-dir> <font-file> <out-dir>\n");
        return 2;
    }
    const QString manifest = QString::fromLocal8Bit(argv[1]);
    const QString sheetDir = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString fontFile = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    const QString outDir = QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath();

    QList<Entry> entries;
    if (!ReadImageManifest(manifest, &entries))
        return 1;

    QString qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Entry& e : entries) {
        const QString file = outDir + "/Style" + e.path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage image = Draw(e);
        if (e.path.endsWith(".jpg"))
            image = image.convertToFormat(QImage::Format_RGB32);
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

    const QString fontQrc = QString(
        "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n"
        "  <file alias=\"Font/Alibaba_PuHuiTi_2.0_55_Regular_55_Regular.ttf\">%1</file>\n"
        "</qresource>\n</RCC>\n").arg(fontFile);

    if (!WriteText(outDir + "/Style.qrc", qrc) || !WriteText(outDir + "/RCC.qrc", fontQrc)) {
        std::fprintf(stderr, "cannot write the resource descriptions\n");
        return 1;
    }
    return 0;
}
