#pragma once
// Helpers of the main page's tests: the module fixture with the bar's and the
// carousel's waits shortened, the application folder in a temp folder, the
// embedded browser windows caught, sync replies with a number of underway
// and completed tasks, and pictures served over loopback HTTP.
#include <QByteArray>
#include <QColor>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include "module_test_kit.h"

namespace OstrickTest {

// A sync reply for "小明" with `underway` rendering and `completed` finished tasks.
pb::SyncAssetsResponse tasksReply(int underway, int completed);
// A small PNG picture of one colour.
QByteArray pngBytes(const QColor& color);

class MainPageTest : public ModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a sync with this reply and waits until the page has applied it.
    void syncWith(const pb::SyncAssetsResponse& reply);
    // Runs what the sync's hand-over posted to this thread.
    void drainPosted();
    // Serves a picture at `path` on the picture server and returns its address.
    QString servePicture(const QString& path, const QColor& color);

    QTemporaryDir appDir;
    std::unique_ptr<TestKit::HttpServer> pictures;
    // Each embedded browser window asked for: address, then title.
    QList<QPair<QString, QString>> browsed;
};

} // namespace OstrickTest
