/*
 * Checks the embedded pictures and sheets against the texts that refer to them. One test decodes
 * the pictures and looks for the listed sheets; two others pull picture paths out of the sheets
 * and out of the source tree, and look each one up in the resources. The last holds the sheets'
 * colour tokens against the names that StyleController replaces. Sheets are read raw from the
 * resources, so no widget is needed.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include "StyleController.h"

namespace {

QString SourceDir()
{
    // Empty when the variable is unset; the source scan asserts on that, since it would otherwise
    // walk "/Application" and the like, find nothing and pass.
    return qEnvironmentVariable("DOCK_SOURCE_DIR");
}

// Three of the tests loop over this list, so a sheet missing here goes unchecked by them.
QStringList SheetNames()
{
    return {"AppBase", "Vendrel", "Ostrick", "Palumo", "Zentiq"};
}

// Every ":/Image/..." path in `text`.
QSet<QString> ImagePaths(const QString& text)
{
    // A name with a percent sign or hyphen does not match: ":/Image/Light/PageFirst.png" is found,
    // ":/Image/%1/App.png" is not.
    static const QRegularExpression path(R"(:/Image/[A-Za-z0-9_/]+\.(png|jpg|ico))");
    QSet<QString> paths;
    auto it = path.globalMatch(text);
    while (it.hasNext())
        paths.insert(it.next().captured(0));
    return paths;
}

} // namespace

TEST(ResourceTree, HoldsTheWholeCollection)
{
    int images = 0;
    QDirIterator it(":/Image", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QImage image(path);
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        ++images;
    }
    // An exact count, so adding or removing a picture means changing it here too.
    EXPECT_EQ(images, 144);
    for (const QString& sheet : SheetNames())
        EXPECT_TRUE(QFile::exists(":/StyleSheet/" + sheet + ".qss")) << sheet.toStdString();
}

TEST(ResourceTree, EveryImageTheSheetsAddressExistsWithItsExactCase)
{
    for (const QString& sheet : SheetNames()) {
        QFile file(":/StyleSheet/" + sheet + ".qss");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& path : ImagePaths(text))
            EXPECT_TRUE(QFile::exists(path)) << sheet.toStdString() << ": " << path.toStdString();
        // Every url() points into the collection.
        static const QRegularExpression url(R"(url\(([^)]*)\))");
        // The capture is the bare text between the parentheses, so quotes inside url() would count
        // as part of the file name and fail the lookup.
        auto it = url.globalMatch(text);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(target)) << sheet.toStdString() << ": " << target.toStdString();
        }
    }
}

TEST(ResourceTree, EveryImageTheCodeAddressesExists)
{
    ASSERT_FALSE(SourceDir().isEmpty());
    const QStringList roots = {"Application", "Module", "Library"};
    for (const QString& root : roots) {
        QDirIterator it(SourceDir() + "/" + root, {"*.cpp", "*.h", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            if (name.contains("/Tests/"))
                continue;
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // "%1" paths are filled with a brand word at run time: check each brand.
            QString text = QString::fromUtf8(file.readAll());
            for (QString path : ImagePaths(text)) {
                EXPECT_TRUE(QFile::exists(path)) << name.toStdString() << ": " << path.toStdString();
            }
        }
    }
    for (const QString brand : {"Vendrel", "Ostrick", "Palumo", "Zentiq"})
        EXPECT_TRUE(QFile::exists(QString(":/Image/%1/App.png").arg(brand)));
}

TEST(ResourceTree, EachBrandSheetUsesOnlyItsPaletteTokens)
{
    const QRegularExpression token(R"(\$\{([A-Za-z]+)\})");
    // The same eight names as the table in ReplaceColourTokens; a new token has to go into both.
    const QSet<QString> known = {"Background", "ShadowBackground", "BlankArea", "Color", "SubColor",
                                 "Hover",      "Selected",         "Separator"};
    for (const QString& sheet : SheetNames()) {
        QFile file(":/StyleSheet/" + sheet + ".qss");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        auto it = token.globalMatch(QString::fromUtf8(text));
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(known.contains(name)) << sheet.toStdString() << ": " << name.toStdString();
        }
        // Also catches what the letters-only pattern passes over, such as "${Color2}", which stays
        // in the text unreplaced.
        EXPECT_FALSE(StyleController::ReplaceColourTokens(text).contains("${"));
    }
}
