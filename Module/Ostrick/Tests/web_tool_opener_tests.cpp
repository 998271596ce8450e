// The web-tool buttons start the desktop's real opener (a fake "xdg-open"
// first on PATH that prints the address it gets): the address, which
// carries the session token, never reaches the host's standard output or
// error, nor the opener's command line.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include "Common/link_page.h"
#include "Common/sysutil.h"
#include "Pages/web_tool_page.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "module_test_kit.h"

namespace {

using OstrickTest::ModuleTest;

// Sends this process's file descriptor to a file until destroyed; what a
// child started meanwhile writes there lands in the file too.
class Capture {
public:
    Capture(int descriptor, const QString& path)
        : descriptor(descriptor)
    {
        std::fflush(nullptr);
        saved = ::dup(descriptor);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, descriptor);
        ::close(file);
    }
    ~Capture()
    {
        std::fflush(nullptr);
        ::dup2(saved, descriptor);
        ::close(saved);
    }

private:
    int descriptor;
    int saved = -1;
};

class WebToolOpenerTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        ASSERT_TRUE(bin.isValid());
        mark = bin.filePath("opened");
        const QString opener = bin.filePath("xdg-open");
        TestKit::WriteFile(opener, "#!/bin/sh\n"
                                   "echo \"xdg-open: opening $1\" >&2\n"
                                   "echo \"xdg-open: opening $1\"\n"
                                   "printf '%s' \"$1\" > \"$FAKE_OPENER_MARK.part\"\n"
                                   "mv \"$FAKE_OPENER_MARK.part\" \"$FAKE_OPENER_MARK\"\n");
        ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
        qputenv("FAKE_OPENER_MARK", QFile::encodeName(mark));
        // The real desktop path, not the test seam.
        sysutil::setUrlOpener({});
    }
    void TearDown() override
    {
        qputenv("PATH", path);
        qunsetenv("FAKE_OPENER_MARK");
        ModuleTest::TearDown();
    }

    QTemporaryDir bin;
    QString mark;
    QByteArray path;
};

TEST_F(WebToolOpenerTest, TheLaunchAddressWithItsTokenStaysOffTheHostsOutput)
{
    const std::string token = "tok-secret-5550123";
    login(token, 7);
    WgtOstrickFullView fullView;
    WgtOstrickModelView modelView;
    WgtOstrickWander wander;
    const struct {
        QWidget* page;
        QString address;
    } cases[] = {{&fullView, session()->vrToolUrl()},
                 {&modelView, session()->modelToolUrl()},
                 {&wander, session()->roamToolUrl()}};
    QTemporaryDir captured;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ASSERT_TRUE(c.address.contains(QString::fromStdString(token)));
        QFile::remove(mark);
        bool opened = false;
        {
            Capture out(STDOUT_FILENO, captured.filePath("out"));
            Capture err(STDERR_FILENO, captured.filePath("err"));
            c.page->findChild<QToolButton*>("btnGo")->click();
            // The opener has printed before it leaves its mark.
            opened = TestKit::WaitFor([&] { return QFile::exists(mark); }, std::chrono::seconds(10));
        }
        for (const char* name : {"out", "err"}) {
            const QByteArray text = TestKit::ReadFile(captured.filePath(name));
            EXPECT_FALSE(text.contains(token.c_str())) << name << ": " << text.toStdString();
        }
        ASSERT_TRUE(opened) << "the opener ran";
        // The opener's command line names a private page that sends the
        // browser on to the address.
        const QByteArray argument = TestKit::ReadFile(mark);
        EXPECT_FALSE(argument.contains(token.c_str())) << argument.toStdString();
        const QUrl page(QString::fromUtf8(argument));
        ASSERT_TRUE(page.isLocalFile()) << argument.toStdString();
        EXPECT_EQ(TestKit::ReadFile(page.toLocalFile()),
                  linkPage::pageText(QUrl(c.address, QUrl::TolerantMode).toString(QUrl::FullyEncoded)));
    }
    EXPECT_TRUE(sink->Shown().isEmpty());
}

} // namespace
