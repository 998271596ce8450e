#pragma once
// A fixture for the themed widgets: the stored skin cleared before and after
// each test, the turning picture's interval shortened.
#include <gtest/gtest.h>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

class QImage;
class QWidget;

namespace OstrickTest {

// WCAG 2 contrast ratio of two colours: 1 (same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The contrast of a rendered text against its ground: the most common colour
// of `area` is the ground, the pixel that stands out most is the ink.
double textContrast(const QImage& image, const QRect& area);

class SkinTest : public ::testing::Test {
public:
    // The text of the sheet ":/qss/<name>_<skin>.qss".
    static QString sheet(const QString& styleName, int skin);

protected:
    void SetUp() override;
    void TearDown() override;

    // Stores `value` under "skin" as it is (empty: the key reads as absent).
    static void storeSkin(const QString& value);
    // The colour at `point` of the widget's rendering.
    static QColor pixelAt(QWidget* widget, const QPoint& point);
};

} // namespace OstrickTest
