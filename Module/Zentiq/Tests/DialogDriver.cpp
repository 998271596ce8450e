#include "DialogDriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace ZentiqTest {

DialogRun RunDialog(const std::function<void()>& start, const std::function<void(QDialog&)>& act)
{
    DialogRun run;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog || dialog->objectName() != QLatin1String("WgtDownloader") || !dialog->isVisible())
                continue;
            poll.stop();
            run.opened = true;
            QObject::connect(dialog, &QDialog::finished, [&run](int result) { run.result = result; });
            act(*dialog);
            return;
        }
    });
    poll.start();
    start();
    poll.stop();
    return run;
}

bool WaitForTitle(QDialog& d, const QString& title, int ms)
{
    return QTest::qWaitFor([&] { return Title(d) == title; }, ms);
}

QImage Screenshot(QWidget& widget, const QString& name)
{
    return TestKit::Screenshot(&widget, name);
}

} // namespace ZentiqTest
