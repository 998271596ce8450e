/*
 * Measures the contrast of rendered text and gives themed widget tests a known starting state. The
 * contrast helpers work on finished pixels, so they judge what a style sheet really paints. The
 * fixture changes process-wide settings and timing, which is why SetUp and TearDown both write
 * them.
 */
#include "skin_test_kit.h"

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Widgets/theme.h"
#include "Logic/settings.h"

namespace OstrickTest {

namespace {
// Each channel is made linear before weighting; the weights add up to 1, so white gives 1 and
// black 0.
double luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21, and the order of the arguments does not
    // matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double textContrast(const QImage& image, const QRect& area)
{
    const QImage part = image.copy(area).convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            ++counts[part.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    // Stays 1.0 when the area holds a single colour.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(ground), QColor(it.key())));
    return best;
}

void SkinTest::SetUp()
{
    storeSkin(QString());
    // Changes a copy of the current timing, so the other intervals keep their values.
    OstrickTiming timing = OstrickTiming::Get();
    timing.spinInterval = std::chrono::milliseconds(5);
    OstrickTiming::Set(timing);
}

void SkinTest::TearDown()
{
    storeSkin(QString());
    OstrickTiming::Set(OstrickTiming());
}

void SkinTest::storeSkin(const QString& value)
{
    LocalSettings::instance()->setValue(QStringLiteral("skin"), value);
}

QString SkinTest::sheet(const QString& styleName, int skin)
{
    QString error;
    QString content;
    sysutil::readFile(theme::styleSheetPath(styleName, skin), &error, &content);
    return content;
}

QColor SkinTest::pixelAt(QWidget* widget, const QPoint& point)
{
    // Lets pending events run first, so the grab shows their effect.
    QApplication::processEvents();
    return widget->grab().toImage().pixelColor(point);
}

} // namespace OstrickTest
