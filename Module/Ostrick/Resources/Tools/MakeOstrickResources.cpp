// Build-time tool: draws every picture of the module's resource tree from the
// artwork table (icons of the icon font, shapes, gradients, logos), writes
// the looping animations (Qt reads GIF but cannot write it), fills in
// the 96 style sheets (a sheet of the sheet folder, or an empty one until its
// widget is built) and writes the two resource descriptions: ostrick.qrc (the
// compiled-in tree) and osk_gif.qrc (the external animation file).
//
// Usage: MakeOstrickResources <images.txt> <artwork.txt> <icon-codepoints>
//                             <icon-font> <app-font> <sheet-dir> <out-dir>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

#include "Artwork.h"
#include "ImageManifest.h"
#include <vector>

namespace {

// The widgets that choose a sheet by base name and skin number 0, 1, 2.
const char* const kSheetBases[] = {"account_list_widget",
                                   "adv_widget",
                                   "basic_settings_widget",
                                   "clone_task_dialog",
                                   "completed_task_widget",
                                   "completed_widget",
                                   "context_menu",
                                   "customer_widget",
                                   "email_send_dialog",
                                   "horn_widget",
                                   "list_widget",
                                   "login_widget",
                                   "main_page_widget",
                                   "may_arrears_widget",
                                   "message_dialog",
                                   "model_convert_widget",
                                   "plugin_install_error_widget",
                                   "plugin_install_result_widget",
                                   "question_dialog",
                                   "render_config_dialog",
                                   "render_config_widget",
                                   "render_preview_dialog",
                                   "skin_change_widget",
                                   "system_tray_menu",
                                   "table_widget",
                                   "task_detail_task_widget",
                                   "task_detail_widget",
                                   "tool_desc_widget",
                                   "toolbox_widget",
                                   "underway_task_widget",
                                   "underway_widget",
                                   "user_detail_widget"};

using Entry = ManifestEntry;

Artwork artwork;

// The picture over an opaque background (GIF and JPEG keep no alpha).
QImage Opaque(const QImage& image, const QColor& background)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// GIF writer: a four-colour palette (background, ink, their mid tone, white)
// and LZW codes sent uncompressed
// (a clear code before the code table would grow), which every reader takes.
// With a clear ground the background entry is transparent and each frame is
// cleared before the next, so the picture lies on any page colour.
class GifWriter {
public:
    GifWriter(QByteArray* out, const QColor& background, const QColor& ink, bool clearGround = false)
        : out(out)
        , clearGround(clearGround)
        , colours{background, ink,
                  QColor((background.red() + ink.red()) / 2, (background.green() + ink.green()) / 2,
                         (background.blue() + ink.blue()) / 2),
                  Qt::white}
    {
    }

    void header(int width, int height)
    {
        out->append("GIF89a");
        word(width);
        word(height);
        out->append(char(0xF1)); // global colour table of 4 entries
        out->append(char(0));
        out->append(char(0));
        for (const QColor& c : colours) {
            out->append(char(c.red()));
            out->append(char(c.green()));
            out->append(char(c.blue()));
        }
        // NETSCAPE2.0: loop for ever.
        out->append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    }

    void frame(const QImage& image, int delayCentiseconds)
    {
        // Graphic control: disposal "restore to background" and transparent
        // entry 0 for a clear ground, else neither.
        out->append("\x21\xF9\x04", 3);
        out->append(char(clearGround ? 0x09 : 0x00));
        word(delayCentiseconds);
        out->append(char(0));
        out->append(char(0));
        out->append(char(0x2C));
        word(0);
        word(0);
        word(image.width());
        word(image.height());
        out->append(char(0));
        const int minCodeSize = 2;
        out->append(char(minCodeSize));
        QByteArray data;
        BitSink bits{&data};
        const int clear = 1 << minCodeSize;
        int sinceClear = 0;
        bits.put(clear, 3);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (sinceClear == 2) {
                    bits.put(clear, 3);
                    sinceClear = 0;
                }
                bits.put(nearest(line[x]), 3);
                ++sinceClear;
            }
        }
        bits.put(clear + 1, 3);
        bits.flush();
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out->append(char(block.size()));
            out->append(block);
        }
        out->append(char(0));
    }

    void end() { out->append(char(0x3B)); }

private:
    struct BitSink {
        QByteArray* data;
        quint32 buffer = 0;
        int count = 0;
        void put(int code, int width)
        {
            buffer |= quint32(code) << count;
            count += width;
            while (count >= 8) {
                data->append(char(buffer & 0xFF));
                buffer >>= 8;
                count -= 8;
            }
        }
        void flush()
        {
            if (count > 0)
                data->append(char(buffer & 0xFF));
            buffer = 0;
            count = 0;
        }
    };

    int nearest(QRgb rgb) const
    {
        int best = 0;
        int bestDistance = INT_MAX;
        for (int i = 0; i < int(colours.size()); ++i) {
            const int dr = qRed(rgb) - colours[i].red();
            const int dg = qGreen(rgb) - colours[i].green();
            const int db = qBlue(rgb) - colours[i].blue();
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }

    void word(int value)
    {
        out->append(char(value & 0xFF));
        out->append(char((value >> 8) & 0xFF));
    }

    QByteArray* out;
    bool clearGround;
    std::vector<QColor> colours;
};

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

bool WriteGif(const Entry& e, const ArtworkEntry& art, const QString& file)
{
    // A waiting spinner turns once in two seconds in 50 steps of 40 ms; the
    // tool illustrations show 4 pictures of a quarter second.
    const bool spinner = art.kind == "spinner";
    const int frames = spinner ? 50 : 4;
    const QColor background = art.colour2.isValid() ? art.colour2 : QColor(Qt::white);
    QByteArray bytes;
    // A turning picture shows on light and dark cards alike: no ground of its own.
    GifWriter gif(&bytes, background, art.colour, spinner);
    gif.header(e.width, e.height);
    for (int i = 0; i < frames; ++i)
        gif.frame(Opaque(artwork.draw(art, e.width, e.height, i, frames), background), spinner ? 4 : 25);
    gif.end();
    return WriteBytes(file, bytes);
}

bool WritePicture(const Entry& e, const QString& file)
{
    const ArtworkEntry* art = artwork.find(e.path);
    if (!art)
        return false;
    if (e.path.endsWith(".gif"))
        return WriteGif(e, *art, file);
    QImage image = artwork.draw(*art, e.width, e.height);
    if (e.path.endsWith(".svg")) {
        // The icon as an embedded PNG keeps the glyph without shipping the font.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString svg = QString("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%1\" height=\"%2\">"
                                    "<image width=\"%1\" height=\"%2\" xlink:href=\"data:image/png;base64,%3\"/>"
                                    "</svg>\n")
                                .arg(e.width)
                                .arg(e.height)
                                .arg(QString::fromLatin1(png.toBase64()));
        return WriteBytes(file, svg.toUtf8());
    }
    if (e.path.endsWith(".jpg"))
        image = Opaque(image, Qt::white);
    QDir().mkpath(QFileInfo(file).absolutePath());
    return image.save(file);
}

QString QrcFile(const QString& alias, const QString& file)
{
    return QString("  <file alias=\"%1\">%2</file>\n").arg(alias, file);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 8) {
        std::fprintf(stderr, "usage: MakeOstrickResources <images.txt> <artwork.txt> <icon-codepoints> "
                             "<icon-font> <app-font> <sheet-dir> <out-dir>\n");
        return 2;
    }
    const QString sheetDir = QFileInfo(QString::fromLocal8Bit(argv[6])).absoluteFilePath();
    const QString outDir = QFileInfo(QString::fromLocal8Bit(argv[7])).absoluteFilePath();
    if (!artwork.load(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                      QString::fromLocal8Bit(argv[5])))
        return 1;

    QList<Entry> entries;
    if (!ReadImageManifest(QString::fromLocal8Bit(argv[1]), &entries))
        return 1;
    QString tree = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    QString external = tree;
    for (const Entry& e : entries) {
        const QString file = outDir + e.path;
        if (!WritePicture(e, file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        // Root-level animations go to the external file, the rest into the tree.
        const bool rootLevel = e.path.count('/') == 1;
        (rootLevel ? external : tree) += QrcFile(e.path.mid(1), file);
    }
    for (const char* base : kSheetBases) {
        for (int skin = 0; skin < 3; ++skin) {
            const QString name = QString("%1_%2.qss").arg(base).arg(skin);
            QString file = sheetDir + "/" + name;
            if (!QFileInfo::exists(file)) {
                file = outDir + "/qss/" + name;
                if (!WriteBytes(file, QByteArray())) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                    return 1;
                }
            }
            tree += QrcFile("qss/" + name, file);
        }
    }
    const QString tail = "</qresource>\n</RCC>\n";
    if (!WriteBytes(outDir + "/ostrick.qrc", (tree + tail).toUtf8()) ||
        !WriteBytes(outDir + "/osk_gif.qrc", (external + tail).toUtf8())) {
        std::fprintf(stderr, "cannot write the resource descriptions\n");
        return 1;
    }
    return 0;
}
