#pragma once
// Shared helpers of the task-list page and cell tests: a signed-in session
// against the fake service that knows a few task and download states, the
// message-box sink on a module widget, and task records to show.
#include <QWidget>

#include <memory>
#include <string>

#include <Utils/MessageBoxSink.h>

#include "Model/TaskRender.h"
#include "Model/TaskUpload.h"
#include "SessionTestKit.h"
#include "bs_proto.pb.h"

namespace TaskListTest {

using Record = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

// Task states the fixture's service describes: "渲染中" in #28BAD9, "已完成"
// (completed) in #00FF00 and "异常" with a colour that is none.
constexpr int kRendering = 50;
constexpr int kCompleted = 100;
constexpr int kOddColour = 60;

// A task "<id>" of scene "<id>.max" with its automatic-download counts.
Record Task(const std::string& id, int status, int downloaded = 0, int total = 0, int syncStatus = 1);
// A group row with only its download counts.
Model::TaskRender::Type Group(int downloaded, int total);

class Fixture : public VendrelTest::SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An upload of an empty scratch folder: its job fails at once.
    static std::shared_ptr<Model::TaskUpload> Upload(const QString& name);
    // Waits until every message box and wait box is gone.
    bool BoxesGone();

    QWidget widget;
    MessageBoxSink sink;
};

} // namespace TaskListTest
