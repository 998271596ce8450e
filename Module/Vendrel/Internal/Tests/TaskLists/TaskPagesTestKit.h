#pragma once
// Shared helpers of the completed and deleted page tests: task records, the
// module's pages over the fake service with a signed-in user and the
// service's status descriptions, and the row menus caught as they run.
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "PagesTestKit.h"
#include "bs_proto.pb.h"

namespace TaskPagesTest {

using Record = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;
using Records = QList<Record>;
using Fill = std::function<void(bs::SyncAssetResp_TaskAsset_TaskInfo&)>;

constexpr int kCompleted = 100;
constexpr int kDeleted = 110;

// A completed task "<id>" of scene "<id>.max", camera "Cam", in upload
// `upload` (its own id when empty), then `fill`.
Record Task(const std::string& id, const std::string& upload = "", const Fill& fill = {});
// `count` lone tasks "<prefix>00", "<prefix>01", ...
Records Tasks(const std::string& prefix, int count);

QStringList ActionTexts(const QMenu& menu);

// While it lives, row menus are not run modally: each is recorded, then
// `whileOpen` (if set) runs and the entry `pick` (if any) is triggered.
class MenuCatcher {
public:
    MenuCatcher();
    ~MenuCatcher();
    QList<QStringList> menus;
    QString pick;
    std::function<void()> whileOpen;
};

class TaskPagesTest : public PagesTest::ModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes `userId` the signed-in user as the asset sync does.
    void SignIn(int userId);
    // A user id no earlier test of this process signed in with.
    static int FreshUser();
    // Waits until every wait box is gone.
    bool BoxesGone();
};

} // namespace TaskPagesTest
