/*
 * Drives a modal dialog from a timer that fires inside the dialog's own event loop, since the call
 * that opens it blocks until it closes. The run records whether it opened and its result. Waiting
 * for a title and checking the finished picture are steps for the act callback.
 */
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
    // Paces the look for the dialog, which has no signal of its showing.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog || dialog->objectName() != QLatin1String("WgtDownloader") || !dialog->isVisible())
                continue;
            // Stopped before act, whose waits spin the event loop; another tick there would run
            // act a second time on the same dialog.
            poll.stop();
            run.opened = true;
            QObject::connect(dialog, &QDialog::finished, [&run](int result) { run.result = result; });
            act(*dialog);
            return;
        }
    });
    poll.start();
    start();
    // Covers a start that returned without a dialog; run.opened is then still false.
    poll.stop();
    return run;
}

bool WaitForTitle(QDialog& d, const QString& title, int ms)
{
    return QTest::qWaitFor([&] { return Title(d) == title; }, ms);
}

void ExpectFinishedShot(QDialog& d, const QString& name)
{
    const QImage shot = TestKit::Screenshot(&d, name);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(939, 693));
    QToolButton* ok = Button(d, "btnOk");
    ASSERT_TRUE(ok->isVisible());
    // Left of the text, half way down: clear of the rounded corners.
    const QColor fill = TestKit::PixelOf(shot, &d, ok, QPoint(1, ok->height() / 2));
    EXPECT_EQ(fill, QColor("#0E67E6")) << fill.name().toStdString();
}

} // namespace ZentiqTest
