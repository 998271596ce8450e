// The module widget: one instance, the dialogs' parent, and the page-call
// slot invoked by name as the browser component does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QTemporaryDir>

#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <HttpServer.h>
#include <Utils/MessageBoxSink.h>

#include "Support/ApplicationEnd.h"
#include "Support/PoolStop.h"

#include "DialogDriver.h"
#include "Internal/ModuleParent.h"
#include "WgtDownloader.h"
#include "WgtZentiq.h"

using namespace ZentiqTest;

namespace {

// The direct connection runs the slot inside this call, so for a download it returns once the
// dialog is closed. Qt looks the slot up by name and argument types, so each Q_ARG type has to
// match the slot's declaration. The 7 and the 9 fill browserId and frameId.
void Invoke(WgtZentiq* widget, const QString& method, const QList<QVariant>& arguments)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(widget, "SlotInvokeMethod", Qt::DirectConnection, Q_ARG(int, 7),
                                          Q_ARG(qint64, 9), Q_ARG(QString, method), Q_ARG(QList<QVariant>, arguments)));
}

TEST(WgtZentiq, FirstInstanceStaysAndParentsTheDialogs)
{
    // Holds only while nothing in this process has created the module widget, so this check comes
    // before the first Instance call.
    EXPECT_EQ(Zentiq::ModuleParent(), nullptr);
    QWidget first;
    QWidget second;
    WgtZentiq* widget = WgtZentiq::Instance(&first);
    // The second parent is ignored: the same widget comes back and stays a child of `first`.
    EXPECT_EQ(WgtZentiq::Instance(&second), widget);
    EXPECT_EQ(widget->parentWidget(), &first);
    EXPECT_EQ(Zentiq::ModuleParent(), widget);

    EXPECT_EQ(widget->objectName(), "WgtZentiq");
    EXPECT_EQ(widget->size(), QSize(905, 493));
    auto* background = widget->findChild<QWidget*>("wgtBackground");
    ASSERT_NE(background, nullptr);
    auto* inner = qobject_cast<QHBoxLayout*>(background->layout());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->objectName(), "horizontalLayout_2");
    EXPECT_EQ(inner->count(), 0);

    // Declared after `first`, so it is destroyed before it. The other way round, the parent chain
    // would delete a dialog that lives on the stack.
    WgtDownloader dialog(QDir::tempPath(), {});
    EXPECT_EQ(dialog.parentWidget(), widget);
}

TEST(WgtZentiq, SlotIsFoundByNameWithItsParameterNames)
{
    const QMetaObject& meta = WgtZentiq::staticMetaObject;
    // methodOffset is the index of the first method the class adds to its bases. The slot has to
    // be that one, so a signal or another slot ahead of it would break this test.
    const QMetaMethod slot = meta.method(meta.methodOffset());
    EXPECT_EQ(slot.name(), "SlotInvokeMethod");
    EXPECT_EQ(slot.methodType(), QMetaMethod::Slot);
    // Private access does not hinder a call by name through the meta object.
    EXPECT_EQ(slot.access(), QMetaMethod::Private);
    EXPECT_EQ(slot.parameterNames(), (QList<QByteArray>{"browserId", "frameId", "method", "arguments"}));
}

TEST(WgtZentiq, OnlyDownloadIsServed)
{
    MessageBoxSink sink;
    WgtZentiq* widget = WgtZentiq::Instance(nullptr);
    // The method name has to match exactly: other case, a space at either end, another word and
    // the empty name are all turned down.
    for (const QString method : {"Download", "download ", " download", "DOWNLOAD", "open", ""})
        Invoke(widget, method, {"http://127.0.0.1:1/x"});
    // The folder question is the first step of a download, so its absence shows that none was
    // begun.
    EXPECT_TRUE(sink.Shown(MessageBoxSink::Kind::Folder).isEmpty());
}

TEST(WgtZentiq, StringAndNumberGiveTwoUrls)
{
    MessageBoxSink sink;
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/f/a.txt", TestKit::HttpReply::Text(200, "A"));
    QTemporaryDir folder;
    sink.AnswerPicker({folder.path()});
    WgtZentiq* widget = WgtZentiq::Instance(nullptr);

    // The slot gets a string and a number. The number turns into the text 42, which is no address
    // to download from, so the batch ends as failed.
    const DialogRun run = RunDialog(
        [&] {
            Invoke(widget, "download", {server.Url("/f/a.txt"), 42});
        },
        [&](QDialog& d) {
            ASSERT_TRUE(WaitForTitle(d, "下载失败"));
            // The number came through as the second URL.
            EXPECT_TRUE(d.findChild<QLabel*>("labMsg")->text().contains("42"));
            Button(d, "btnClose")->click();
        });
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.result, QDialog::Rejected);
    // The first URL was served before the second failed, and its file stays although the batch as
    // a whole did not succeed.
    QFile saved(QDir(folder.path()).filePath("a.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "A");
}

TEST(WgtZentiq, EmptyListStillAsksForAFolder)
{
    MessageBoxSink sink;
    QTemporaryDir folder;
    sink.AnswerPicker({folder.path()});
    WgtZentiq* widget = WgtZentiq::Instance(nullptr);

    // With no URLs there is nothing to fetch, so the batch counts as a success at once, but the
    // folder question and the dialog still come.
    const DialogRun run = RunDialog([&] { Invoke(widget, "download", {}); },
                                    [&](QDialog& d) {
                                        ASSERT_TRUE(WaitForTitle(d, "下载成功 (100%)"));
                                        Button(d, "btnClose")->click();
                                    });
    EXPECT_FALSE(sink.Shown(MessageBoxSink::Kind::Folder).isEmpty());
    ASSERT_TRUE(run.opened);
    // btnClose gives Rejected even after a success; Accepted comes from btnOk.
    EXPECT_EQ(run.result, QDialog::Rejected);
}

TEST(WgtZentiq, TeardownStopsThePoolWhileTheApplicationExists)
{
    // The module cannot start again after its teardown: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the stopped pool does not reach the other tests.
    // Instance has to return null after the teardown, and a second Teardown has to be harmless.
    // The child reports by its exit code and stderr, since gtest failures inside it would not
    // reach the parent; _Exit then leaves without running destructors.
    EXPECT_EXIT(
        {
            WgtZentiq::Instance(nullptr);
            QStringList problems = TestKit::PoolStopProblems(TaskPool::Global(), &WgtZentiq::Teardown);
            if (WgtZentiq::Instance(nullptr))
                problems << "the module widget is still there";
            WgtZentiq::Teardown(); // the application's own call comes later
            std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A stalled download of `server` and the folder answered; the path asked.
QString StallAndAnswer(TestKit::HttpServer& server, MessageBoxSink& sink, const QString& folder)
{
    // Keeps the batch busy for as long as the test needs, as the declared bytes do not arrive.
    TestKit::HttpReply stall;
    stall.mode = TestKit::HttpReply::Mode::Stall;
    stall.declaredLength = 1000;
    server.Route("GET", "/f/slow.bin", stall);
    sink.AnswerPicker({folder});
    // Callers use the same path to build the URL and to count its requests.
    return "/f/slow.bin";
}

TEST(WgtZentiq, ABatchRefusedByTheStoppedPoolFailsAndCancelClosesAtOnce)
{
    // The pool cannot start again after it stopped: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pool is stopped after the widget exists but before the download is asked for, so the
    // dialog opens and its batch is refused. The failure has to show as a text in the dialog, and
    // the server must see no request.
    EXPECT_EXIT(
        {
            using namespace std::chrono_literals;
            TestKit::ExitAfter(60s, 2);
            MessageBoxSink sink;
            TestKit::HttpServer server;
            QTemporaryDir folder;
            QStringList problems;
            if (!server.Start())
                problems << "no server";
            const QString path = StallAndAnswer(server, sink, folder.path());
            WgtZentiq* widget = WgtZentiq::Instance(nullptr);
            TaskPool::Global().Stop();

            QString shown;
            const DialogRun run = RunDialog([&] { Invoke(widget, "download", {server.Url(path)}); },
                                            [&](QDialog& d) {
                                                // A wrong title is noted and the callback goes on,
                                                // so the click below still closes the dialog and the
                                                // child can report.
                                                if (!WaitForTitle(d, "下载失败"))
                                                    problems << "the dialog shows " + Title(d);
                                                // Copied out here, because the dialog is gone once
                                                // RunDialog returns.
                                                shown = d.findChild<QLabel*>("labMsg")->text();
                                                Button(d, "btnCancel")->click();
                                            });
            if (!run.opened || run.result != QDialog::Rejected)
                problems << "the dialog did not close rejected";
            if (shown != "程序正在退出，无法开始下载")
                problems << "the error reads " + shown;
            if (server.RequestCount(path) != 0)
                problems << "the batch ran";
            std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WgtZentiq, EndingTheApplicationDuringABatchEndsAtOnce)
{
    // The module cannot start again after its end: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The thread list is taken before the widget and the batch exist, so EndApplication has a
    // state to compare with. This child leaves through std::exit, which also runs the static
    // destructors and exit handlers, so a crash there fails the test too. stderr is flushed first
    // to keep the collected problems readable in that case.
    EXPECT_EXIT(
        {
            using namespace std::chrono_literals;
            TestKit::ExitAfter(60s, 2);
            MessageBoxSink sink;
            TestKit::HttpServer server;
            QTemporaryDir folder;
            QStringList problems;
            if (!server.Start())
                problems << "no server";
            const QString path = StallAndAnswer(server, sink, folder.path());
            const auto before = TestKit::Threads();
            WgtZentiq* widget = WgtZentiq::Instance(nullptr);

            // The event loop ends while the batch runs, as the host's does
            // before the application object goes.
            const DialogRun run =
                RunDialog([&] { Invoke(widget, "download", {server.Url(path)}); },
                          [&](QDialog&) {
                              // The request has to be at the server first, so that the end falls
                              // into a running download.
                              if (!QTest::qWaitFor([&] { return server.RequestCount(path) > 0; }, 20000))
                                  problems << "the batch did not start";
                              // Ends every event loop of this thread, the dialog's modal one
                              // included, so RunDialog returns without a button being clicked.
                              QCoreApplication::exit(0);
                          });
            if (!run.opened)
                problems << "no dialog";
            problems << TestKit::EndApplication(before, 5s);
            std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
            std::fflush(stderr);
            std::exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
