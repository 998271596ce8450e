#pragma once
// Pictures of widgets for a person to look at, saved under
// <build>/screenshots/, and what a test reads from them.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

class QWidget;

namespace TestKit {

// Lets pending layout and paint requests settle, grabs `widget` and saves it as
// <build>/screenshots/[folder/]name.png, and fails the test for every text
// of it cut short (TextFit.h). Returns the picture; a null picture, with a
// test failure, when it could not be grabbed or saved.
QImage Screenshot(QWidget* widget, const QString& name, const QString& folder = {});
// Saves a picture a test composed (say, an open list over its dialog) the
// same way; false, with a test failure, when it could not be saved.
bool SaveShot(const QImage& image, const QString& name, const QString& folder = {});
// Fails unless each picture differs from every other one: pictures of one
// widget in several skins, where a skin that changed nothing would leave two
// alike.
void ExpectAllDiffer(const QList<QImage>& shots, const QString& what);
// The colour at `point` of `part` (a child of `root`, or `root` itself) in
// `shot`, a picture of `root`.
QColor PixelOf(const QImage& shot, QWidget* root, QWidget* part, QPoint point);
// The colour in the middle of `part`'s top edge, `depth` pixels down: where
// a sheet's background shows around a child's text or icon.
QColor TopOf(const QImage& shot, QWidget* root, QWidget* part, int depth = 2);

} // namespace TestKit
