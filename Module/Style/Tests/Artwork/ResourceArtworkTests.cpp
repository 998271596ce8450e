// The resource tools' pictures: every listed image has a line of the artwork
// table, each picture is that line's drawing (icon glyphs, shapes, logos;
// never its own file name), pictures of different meaning differ, the
// backgrounds keep the sheets' texts readable, and two runs give the same
// bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include "Artwork.h"
#include "ImageManifest.h"

namespace {

QString StyleList()
{
    return QStringLiteral(STYLE_IMAGE_LIST);
}
QString OstrickList()
{
    return QStringLiteral(OSTRICK_IMAGE_LIST);
}

Artwork& Table()
{
    static Artwork* artwork = [] {
        auto* a = new Artwork;
        EXPECT_TRUE(a->load(ARTWORK_TABLE, ICON_CODEPOINTS, ICON_FONT, APP_FONT));
        return a;
    }();
    return *artwork;
}

QList<ManifestEntry> Listed(const QString& list)
{
    QList<ManifestEntry> entries;
    EXPECT_TRUE(ReadImageManifest(list, &entries)) << list.toStdString();
    return entries;
}

// Runs a resource tool; its pictures land under `out`.
void Run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, arguments);
    ASSERT_TRUE(process.waitForFinished(120000)) << tool.toStdString();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << tool.toStdString();
}

void DrawStyle(const QString& out)
{
    Run(MAKE_RESOURCES, {StyleList(), ARTWORK_TABLE, ICON_CODEPOINTS, ICON_FONT, STYLE_SHEETS, APP_FONT, out});
}

void DrawOstrick(const QString& out)
{
    Run(MAKE_OSTRICK_RESOURCES,
        {OstrickList(), ARTWORK_TABLE, ICON_CODEPOINTS, ICON_FONT, APP_FONT, OSTRICK_SHEETS, out});
}

// Every picture file under `root` (the descriptions name the folder itself).
QMap<QString, QByteArray> Pictures(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".qrc") || path.endsWith(".qss"))
            continue;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(path.mid(root.size()), file.readAll());
    }
    return files;
}

class ResourceArtwork : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        DrawStyle(dir->filePath("style"));
        DrawOstrick(dir->filePath("ostrick"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QImage Style(const QString& path) { return QImage(dir->filePath("style/Style" + path)); }
    static QImage Ostrick(const QString& path) { return QImage(dir->filePath("ostrick" + path)); }

    static QTemporaryDir* dir;
};
QTemporaryDir* ResourceArtwork::dir = nullptr;

double Luminance(const QColor& c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

TEST_F(ResourceArtwork, TheTableHasALineForEveryListedImageAndNoOther)
{
    QSet<QString> listed;
    for (const QString& list : {StyleList(), OstrickList()}) {
        for (const ManifestEntry& e : Listed(list)) {
            listed.insert(e.path);
            EXPECT_NE(Table().find(e.path), nullptr) << e.path.toStdString();
        }
    }
    QFile table(ARTWORK_TABLE);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    int lines = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (!line.startsWith('/'))
            continue;
        ++lines;
        EXPECT_TRUE(listed.contains(QString::fromUtf8(line.split(' ').first()))) << line.toStdString();
    }
    EXPECT_EQ(lines, listed.size());
}

TEST_F(ResourceArtwork, EveryPictureIsItsTableDrawingNotItsFileName)
{
    // Byte for byte the drawing of its line, at its listed size: so a
    // picture holds an icon glyph, a shape or a logo and nothing else.
    for (const auto& [list, root] :
         {std::pair{StyleList(), QString("style/Style")}, std::pair{OstrickList(), QString("ostrick")}}) {
        for (const ManifestEntry& e : Listed(list)) {
            const ArtworkEntry* art = Table().find(e.path);
            ASSERT_NE(art, nullptr);
            // A logo is the brand's name, never the picture's own.
            EXPECT_NE(art->name, QFileInfo(e.path).completeBaseName()) << e.path.toStdString();
            const QString file = dir->filePath(root + e.path);
            QImageReader reader(file);
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            EXPECT_EQ(image.size(), QSize(e.width, e.height)) << e.path.toStdString();
            if (e.path.endsWith(".png") || e.path.endsWith(".ico")) {
                const QImage expected = Table().draw(*art, e.width, e.height);
                EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32), expected) << e.path.toStdString();
            }
        }
    }
}

TEST_F(ResourceArtwork, IconsShowTheirGlyphInTheBrandColour)
{
    // The stop glyph is a filled square: brand green in the middle, clear
    // at the corner.
    const QImage stop = Style("/Image/Vendrel/Stop.png");
    EXPECT_EQ(stop.pixelColor(8, 8).name(), QString("#1faf67"));
    EXPECT_EQ(stop.pixelColor(0, 0).alpha(), 0);
    struct Pair {
        const char* a;
        const char* b;
    };
    const Pair differ[] = {
        {"/Image/Vendrel/Stop.png", "/Image/Vendrel/Continue.png"},
        {"/Image/Vendrel/SlaveDownload.png", "/Image/Vendrel/ReUpload.png"},
        {"/Image/Vendrel/OperateClone.png", "/Image/Vendrel/OperateCopyOrder.png"},
        {"/Image/Vendrel/SlavePreview.png", "/Image/Vendrel/SlaveCancel.png"},
        {"/Image/Vendrel/OperateMore.png", "/Image/Vendrel/SlaveReturn.png"},
        {"/Image/Palumo/Refresh.png", "/Image/Palumo/Home.png"},
        {"/Image/Light/PageFirst.png", "/Image/Light/PageFinally.png"},
    };
    for (const Pair& p : differ)
        EXPECT_NE(Style(p.a), Style(p.b)) << p.a << " / " << p.b;
    EXPECT_NE(Ostrick("/images/menu_icon_underway.png"), Ostrick("/images/menu_icon_completed.png"));
    EXPECT_NE(Ostrick("/images/radio_box_selected.png"), Ostrick("/images/check_box_checked.png"));
}

TEST_F(ResourceArtwork, BackgroundsKeepTheSheetsTextsReadable)
{
    // The rows (in hundredths of the height) where the sheets draw `text`.
    struct Case {
        QImage picture;
        QColor text;
        int from;
        int to;
        const char* what;
    };
    const QColor white("#FFFFFF"), title("#F0F0F0"), ink("#333333");
    const Case cases[] = {
        {Style("/Image/Vendrel/DialogTitle.png"), title, 0, 100, "Vendrel dialog title"},
        {Style("/Image/Palumo/DialogTitle.png"), title, 0, 100, "Palumo dialog title"},
        {Style("/Image/Ostrick/DialogTitle.png"), title, 0, 100, "Ostrick dialog title"},
        // Ostrick's dialog titles: white in the default skin, dark in the fresh.
        {Ostrick("/images/dialog_title_background.png"), white, 0, 100, "Ostrick default dialog title"},
        {Ostrick("/images/dialog_title_background_fresh.png"), QColor("#243A59"), 0, 100, "Ostrick fresh dialog title"},
        // Menu bars: white items over the upper half, the dark version text
        // at the foot.
        {Style("/Image/Vendrel/MenuBar.png"), white, 0, 55, "Vendrel menu"},
        {Style("/Image/Vendrel/MenuBar.png"), ink, 92, 100, "Vendrel version"},
        {Style("/Image/Palumo/MenuBar.png"), white, 0, 55, "Palumo menu"},
        {Style("/Image/Palumo/MenuBar.png"), ink, 92, 100, "Palumo version"},
        {Ostrick("/images/main_menu_back.png"), QColor("#62708C"), 0, 100, "Ostrick default menu"},
        // Ostrick's fresh menu: its entries reach two thirds of the height;
        // the window's version text (the brand's text colour) sits at the foot.
        {Ostrick("/images/main_menu_back_fresh.png"), white, 0, 67, "Ostrick fresh menu"},
        {Ostrick("/images/main_menu_back_fresh.png"), QColor("#496D65"), 92, 100, "Ostrick fresh version"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.picture.isNull()) << c.what;
        double worst = 100;
        // Plain shapes: every pixel of the rows is a background.
        const int h = c.picture.height();
        for (int y = h * c.from / 100; y < h * c.to / 100; y += 3)
            for (int x = 0; x < c.picture.width(); x += 3)
                worst = qMin(worst, Contrast(c.picture.pixelColor(x, y), c.text));
        EXPECT_GE(worst, 4.5) << c.what;
    }
}

TEST_F(ResourceArtwork, StretchedBackgroundsAreNarrowAndChangeOnlyDownwards)
{
    // The sheets stretch these over their widgets (border-image), and they
    // are decoded while the first page is built: every row is one colour,
    // so a narrow picture looks the same as a wide one.
    for (const char* path :
         {"/Image/Vendrel/LoginBackground.png", "/Image/Palumo/LoginBackground.png",
          "/Image/Ostrick/LoginBackground.png", "/Image/Vendrel/MenuBar.png", "/Image/Palumo/MenuBar.png"}) {
        const QImage picture = Style(path);
        ASSERT_FALSE(picture.isNull()) << path;
        EXPECT_LE(picture.width(), 8) << path;
        EXPECT_GE(picture.height(), 600) << path;
        bool rowsPlain = true;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 1; x < picture.width(); ++x)
                rowsPlain = rowsPlain && picture.pixel(x, y) == picture.pixel(0, y);
        EXPECT_TRUE(rowsPlain) << path;
        EXPECT_NE(picture.pixel(0, 0), picture.pixel(0, picture.height() - 1)) << path << " is a gradient";
    }
}

TEST_F(ResourceArtwork, TheApplicationFontIsTheFirstFaceOfTheFontFileAlone)
{
    // Every face of a collection is registered at start, a charset each; the
    // sheets use the first. The shipped font is that face alone, glyph for
    // glyph.
    QFile source(APP_FONT);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    const QString shipped = dir->filePath("style/AppFont.otf");
    QFile qrc(dir->filePath("style/RCC.qrc"));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    EXPECT_TRUE(qrc.readAll().contains(shipped.toUtf8()));

    const int all = QFontDatabase::addApplicationFontFromData(whole);
    const int one = QFontDatabase::addApplicationFont(shipped);
    ASSERT_NE(all, -1);
    ASSERT_NE(one, -1);
    const QStringList families = QFontDatabase::applicationFontFamilies(all);
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(one), QStringList{families.first()});

    const QRawFont first(whole, 24); // a collection's first face
    QFile shippedFile(shipped);
    ASSERT_TRUE(shippedFile.open(QIODevice::ReadOnly));
    const QRawFont alone(shippedFile.readAll(), 24);
    ASSERT_TRUE(first.isValid() && alone.isValid());
    const QString text = QStringLiteral("账号登录 Vendrel 0123");
    const QVector<quint32> glyphs = first.glyphIndexesForString(text);
    ASSERT_EQ(alone.glyphIndexesForString(text), glyphs);
    for (const quint32 glyph : glyphs)
        EXPECT_EQ(alone.pathForGlyph(glyph), first.pathForGlyph(glyph)) << glyph;
}

TEST_F(ResourceArtwork, TwoRunsGiveTheSameBytes)
{
    QTemporaryDir again;
    DrawStyle(again.filePath("style"));
    DrawOstrick(again.filePath("ostrick"));
    for (const char* tree : {"style", "ostrick"}) {
        const auto first = Pictures(dir->filePath(tree));
        const auto second = Pictures(again.filePath(tree));
        ASSERT_EQ(first.keys(), second.keys()) << tree;
        EXPECT_GT(first.size(), 100);
        for (auto it = first.begin(); it != first.end(); ++it)
            EXPECT_TRUE(it.value() == second.value(it.key())) << it.key().toStdString();
    }
}

// The waiting spinners are drawn as large as the rows' movies expect and
// turn at their pace: 100 x 100, 50 frames of 40 ms.
TEST_F(ResourceArtwork, WaitAnimationsTurnInFiftyStepsOfFortyMilliseconds)
{
    for (const char* gif :
         {"/gif/wait_animation.gif", "/gif/wait_animation_blue.gif", "/gif/wait_animation_white.gif"}) {
        QImageReader reader(dir->filePath(QString("ostrick") + gif));
        ASSERT_TRUE(reader.canRead()) << gif;
        EXPECT_EQ(reader.size(), QSize(100, 100)) << gif;
        EXPECT_EQ(reader.imageCount(), 50) << gif;
        std::set<int> delays;
        QImage previous;
        int distinct = 0;
        for (int i = 0; i < 50 && reader.canRead(); ++i) {
            const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
            delays.insert(reader.nextImageDelay());
            distinct += frame != previous;
            previous = frame;
        }
        EXPECT_EQ(delays, std::set<int>{40}) << gif;
        EXPECT_EQ(distinct, 50) << gif << ": each step moves the arc";
    }
}

TEST_F(ResourceArtwork, AnimationsMove)
{
    for (const char* gif : {"/gif/wait_animation.gif", "/tool_0.gif", "/full_view_ostrick.gif"}) {
        QImageReader reader(dir->filePath(QString("ostrick") + gif));
        ASSERT_TRUE(reader.canRead()) << gif;
        EXPECT_GT(reader.imageCount(), 1) << gif;
        const QImage first = reader.read();
        ASSERT_FALSE(first.isNull()) << gif;
        // Reading a frame moves the reader on: the next read is the second frame.
        ASSERT_TRUE(reader.canRead()) << gif;
        const QImage second = reader.read();
        ASSERT_FALSE(second.isNull()) << gif;
        EXPECT_EQ(reader.currentImageNumber(), 1) << gif;
        EXPECT_NE(first.convertToFormat(QImage::Format_RGB32), second.convertToFormat(QImage::Format_RGB32)) << gif;
    }
}
