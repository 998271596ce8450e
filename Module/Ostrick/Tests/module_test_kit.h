#pragma once
// Shared helpers of the module tests: the session fixture with the module's
// timing shortened, every dialog answered by a message box sink, links
// caught instead of opened, the module widget, sync replies and screenshots.
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <Utils/MessageBoxSink.h>

#include "session_test_kit.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"

class MainPageWidget;
class QLabel;
class QWidget;
class WgtOstrick;

namespace OstrickTest {

// A task of the sync reply: id and status.
struct TaskSpec {
    std::string id;
    int status = 0;
};

// A sync reply: ok, WaitSeconds, a dirty basic asset with this nickname
// (none when empty) and the tasks in mode All (mode Not without tasks).
pb::SyncAssetsResponse syncReply(quint32 waitSeconds, const std::string& nickname, const std::vector<TaskSpec>& tasks,
                                 bool withTasks = true);

class ModuleTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The module widget, built on the first call, shown at its full size.
    WgtOstrick* module();
    MainPageWidget* mainPage();
    // Logs the session in against the fake and emits the hub's login signal.
    void signIn(const pb::SyncAssetsResponse& sync);
    // Signs in as `nickname` with that balance and level, and waits until the
    // session holds exactly them (the previous sign-in's assets stay until then).
    void signInWith(const std::string& nickname, float balance, int level);
    // The labels named "labTaskNewCount": the underway badge, then the completed one.
    QList<QLabel*> badges();
    // Lets the links open (true) or refuses them (false); each is recorded.
    void answerLinks(bool open);
    // Turns the event loop until the fake has seen `count` calls of `method`.
    bool callsReach(const std::string& method, size_t count);
    // Index of the first log line containing `text`, or -1.
    int logIndex(const std::string& text) const;
    // A marker call of the fake (Echo, on a channel of its own) made by a job
    // queued on the module's pool now; true once it has reached the fake. The
    // pool takes its jobs in order, so the call of a job queued before comes
    // first: where a test shows that an action started no call, the marker is
    // the later event that such a call would have preceded.
    bool markerCallThroughThePool();
    // Stops the transfer queues and the module's job pool, waiting for the
    // jobs that run (queued ones are dropped), and runs what they posted to
    // this thread: nothing of theirs can come later. Both stay stopped for
    // the rest of the process; each case runs in a process of its own.
    bool endPoolJobs();

    std::unique_ptr<MessageBoxSink> sink;
    QList<QUrl> openedLinks;
};

// A folder that takes no new file, even from root (these tests run as root,
// who passes every mode bit): made immutable with chattr +i while the object
// lives. made() is false where the file system refuses the flag.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const QString& path);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool made() const { return immutable; }

private:
    QString path;
    bool immutable = false;
};

// A filled picture of that size in PNG form.
QByteArray png(int width, int height);

// Saves `widget` as build/screenshots/ostrick/<name>.png; the picture.
QImage saveScreenshot(QWidget* widget, const QString& name);
// Checks that `widget` wears the sheet of `styleName` in `skin`, then saves it
// as saveScreenshot does; the picture.
QImage saveSkinnedScreenshot(QWidget* widget, const QString& name, const QString& styleName, int skin);
// Fails where two skins give `styleName` different sheets and yet left the
// same picture; `shots[i]` is the picture in skin i. (Some skins share a
// widget's sheet, and then its picture.)
void expectSkinsChangeThePicture(const QList<QImage>& shots, const QString& styleName);

} // namespace OstrickTest
