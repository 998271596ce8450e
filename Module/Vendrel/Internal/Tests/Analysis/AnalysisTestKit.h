#pragma once
// The local analysis against the real local RPC server: the fake DCC
// installed under the DCC executable names in a private application folder,
// its log read back, and scene files that tell it what to do.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "Model/TaskAnalysis.h"
#include "RpcTestKit.h"

namespace VendrelTest {

class AnalysisTest : public RpcTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the fake DCC to `relativePath` under the private application
    // folder and returns its path.
    QString InstallDcc(const QString& relativePath);
    // A scene file (the fake reads it) with `settings` ("mode", "tips", ...).
    QString WriteScene(const QString& name, const QJsonObject& settings);
    // A local analysis of `scene` by `executable`, with environment 20,
    // project group 5 and node type 3.
    std::shared_ptr<Model::TaskAnalysis> LocalTask(pb::AppType appType, const QString& scene,
                                                   const QString& executable);
    // What the fake runs wrote, in order.
    QList<QJsonObject> Events() const;
    QList<QJsonObject> EventsNamed(const QString& event) const;
    // Waits, turning the event loop, until the task's status is `status`.
    bool WaitForStatus(const std::shared_ptr<Model::TaskAnalysis>& task, int status,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits until a fake run logged `event` (a fake run started, hangs, ...).
    bool WaitForEvent(const QString& event, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    QTemporaryDir work;
    QString appFolder;
    QString dcc;
};

// The record's fields under its lock.
Model::TaskAnalysis Snap(const std::shared_ptr<Model::TaskAnalysis>& task);
// Whether process `pid` is gone (or a zombie nobody waits for).
bool ProcessGone(qint64 pid);
// The JSON object of a file, or empty.
QJsonObject ReadObject(const QString& path);

inline const QString kCrashText = " 异常崩溃导致解析失败，请重试或联系客服处理。";

} // namespace VendrelTest
