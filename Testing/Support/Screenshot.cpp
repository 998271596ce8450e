/*
 * Saves pictures of widgets as PNG files and lets tests compare them and read single pixels.
 * Screenshot grabs a widget, checks its texts and leaves the writing to SaveShot, which puts files
 * below the folder named in DOCK_TEST_BINARY_DIR. Failures are recorded without ending the test,
 * so callers get a null picture, false or an invalid colour back.
 */
#include "Screenshot.h"

#include "TextFit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace TestKit {

QImage Screenshot(QWidget* widget, const QString& name, const QString& folder)
{
    if (widget == nullptr) {
        ADD_FAILURE() << "no widget for " << name.toStdString();
        return {};
    }
    // Events and layouts come before the grab, which would otherwise show a stale arrangement.
    QApplication::processEvents();
    SettleLayouts(widget);
    const QImage image = widget->grab().toImage();
    if (image.isNull()) {
        ADD_FAILURE() << "nothing grabbed for " << name.toStdString();
        return {};
    }
    // Every picture a person looks at is also checked for texts cut short.
    ExpectTextsFit(widget, folder.isEmpty() ? name : folder + "/" + name);
    return SaveShot(image, name, folder) ? image : QImage();
}

bool SaveShot(const QImage& image, const QString& name, const QString& folder)
{
    QString dir = qEnvironmentVariable("DOCK_TEST_BINARY_DIR") + "/screenshots";
    if (!folder.isEmpty())
        dir += "/" + folder;
    QDir().mkpath(dir);
    if (image.isNull() || !image.save(dir + "/" + name + ".png")) {
        ADD_FAILURE() << "could not save " << name.toStdString();
        return false;
    }
    return true;
}

void ExpectAllDiffer(const QList<QImage>& shots, const QString& what)
{
    for (int i = 0; i < shots.size(); ++i) {
        // Starting at i + 1 compares each pair once: three pictures give 0-1, 0-2 and 1-2.
        for (int j = i + 1; j < shots.size(); ++j)
            EXPECT_NE(shots[i], shots[j]) << what.toStdString() << ": pictures " << i << " and " << j << " alike";
    }
}

QColor PixelOf(const QImage& shot, QWidget* root, QWidget* part, QPoint point)
{
    // mapTo needs a parent of the widget as its target, so the root's own points are taken
    // unmapped.
    const QPoint at = part == root ? point : part->mapTo(root, point);
    if (!shot.rect().contains(at)) {
        ADD_FAILURE() << "point outside the picture";
        return {};
    }
    return QColor(shot.pixel(at));
}

QColor TopOf(const QImage& shot, QWidget* root, QWidget* part, int depth)
{
    return PixelOf(shot, root, part, QPoint(part->width() / 2, depth));
}

} // namespace TestKit
