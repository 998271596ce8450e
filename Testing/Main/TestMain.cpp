// The GoogleTest main shared by every C++ test: private roots first, then the
// application object (offscreen unless a platform is set, its screen sized
// as a desktop's) and glog once; at
// the end, nothing may be left in the application folder.
#include <gtest/gtest.h>
#include <glog/logging.h>

#include <QApplication>
#include <QtGlobal>
#include <unistd.h>

#include "Main/AppFolderGuard.h"
#include "Main/TestRoots.h"
#include "Support/Screen.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestKit::PrepareBuildFolders();
    TestKit::PrepareTestRoots();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true;
    FLAGS_minloglevel = google::WARNING;

    // No shared GL context here, as in the hosts: the first web view makes it.
    // On the heap: a test that ends the application itself, in a child
    // process (Support/ApplicationEnd.h), deletes it.
    new QApplication(argc, argv);
    // Offscreen, a screen of a common desktop size rather than Qt's 800×600,
    // where every window would be fitted down.
    TestKit::SetScreen(TestKit::kDefaultScreen);
    ::testing::AddGlobalTestEnvironment(new TestKit::AppFolderGuard);
    const int result = RUN_ALL_TESTS();
    delete QCoreApplication::instance();
    return result;
}
