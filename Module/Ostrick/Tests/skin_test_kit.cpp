#include "skin_test_kit.h"

#include <QApplication>
#include <QColor>
#include <QWidget>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Common/theme.h"
#include "Logic/settings.h"

namespace OstrickTest {

void SkinTest::SetUp()
{
    storeSkin(QString());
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
    QApplication::processEvents();
    return widget->grab().toImage().pixelColor(point);
}

} // namespace OstrickTest
