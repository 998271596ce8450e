#pragma once
// A fixture for the themed widgets: the stored skin cleared before and after
// each test, the turning picture's interval shortened.
#include <gtest/gtest.h>

#include <QColor>
#include <QPoint>
#include <QString>

class QWidget;

namespace OstrickTest {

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
