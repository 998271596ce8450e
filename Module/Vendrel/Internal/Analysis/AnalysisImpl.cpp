#include "Analysis/AnalysisImpl.h"

#include <glog/logging.h>

#include <Utils/SubProcess.h>

#include "Analysis/AnalysisCommand.h"

AnalysisImpl::AnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update)
    : CancellableAnalysis(std::move(task), std::move(update))
{
}

void AnalysisImpl::Exec()
{
    pb::AppType appType;
    QString scene;
    QString executable;
    {
        auto lock = task->Lock();
        if (task->cancelRequested)
            return;
        appType = task->appType;
        scene = task->scenePath;
        executable = task->selection ? task->selection->executable : QString();
    }
    const auto arguments = AnalysisArguments(appType, scene);
    if (!arguments) {
        LOG(ERROR) << "AnalysisImpl::Exec"
                   << " 错误的AppType " << static_cast<int>(appType);
        UpdateStatus(3, QString("错误的软件类型: %1").arg(static_cast<int>(appType)));
        return;
    }
    // The token becomes this task's key: the script may ask for it now.
    UpdateStatus(2, QString());

    const auto result =
        SubProcess::Exec(context, executable, *arguments, [](const QString& text) { LOG(INFO) << text.toStdString(); });
    if (result)
        LOG(INFO) << executable.toStdString() << " 退出";
    else
        LOG(ERROR) << executable.toStdString() << " 退出 " << result.error().toStdString();

    // The server hands a reported folder over before it answers the script,
    // so a report the script saw answered is seen here.
    if (GetResultDir().isEmpty()) {
        LOG(ERROR) << "软件退出 但没有返回解析结果";
        UpdateStatus(3, executable + " 异常崩溃导致解析失败，请重试或联系客服处理。");
    }
}

void AnalysisImpl::SetResultDir(QString dir)
{
    task->LoadTips(dir);
    update(task);
}

QString AnalysisImpl::GetResultDir() const
{
    auto lock = task->Lock();
    return task->resultDir;
}
