/*
 * Gives the underway table one set of column getters, whether a row holds an upload or a render
 * task. Most getters go through Answer, which picks the source by isUpload and returns a fixed
 * empty value when the matching pointer is null. GetStatusStyle and Match branch on isUpload
 * themselves. An upload row holds a shared pointer, not a copy, so a getter reports the record as
 * it stands at that call.
 */
#include "Model/TaskUnderway.h"

namespace Model {

namespace {

// What an upload row shows in the columns it has no value for yet.
const QString kNone = QStringLiteral("-");

// Upload rows read their record under its lock, since the upload job writes
// it on its own thread. A row whose pointer is missing answers `empty`.
template <class Result, class FromUpload>
Result Answer(const TaskUnderway& row, FromUpload fromUpload, Result (TaskRender::*fromRender)() const, Result empty)
{
    if (row.isUpload) {
        if (!row.upload)
            return empty;
        // The lock lives until the return value has been built, so a string is copied out before
        // the writer can change it. `fromUpload` must read plain fields only: calling
        // StatusStyle() or Snapshot() from it would lock the same std::mutex twice.
        auto lock = row.upload->Lock();
        return fromUpload(*row.upload);
    }
    return row.render ? ((*row.render).*fromRender)() : empty;
}

} // namespace

TaskUnderway::Type TaskUnderway::New(const std::shared_ptr<TaskUpload>& upload)
{
    auto row = std::make_shared<TaskUnderway>();
    row->isUpload = true;
    row->upload = upload;
    return row;
}

TaskUnderway::Type TaskUnderway::New(const TaskRender::Type& render)
{
    auto row = std::make_shared<TaskUnderway>();
    // isUpload keeps its default of false, which is what sends the getters to `render`.
    row->render = render;
    return row;
}

pb::AppType TaskUnderway::GetAppType() const
{
    return Answer<pb::AppType>(
        *this, [](const TaskUpload& up) -> pb::AppType { return up.appType; }, &TaskRender::GetAppType,
        pb::APP_TYPE_MAX);
}

QString TaskUnderway::GetTaskId() const
{
    return Answer<QString>(
        *this, [](const TaskUpload& up) -> QString { return up.taskId; }, &TaskRender::GetTaskId, QString());
}

QString TaskUnderway::GetSceneName() const
{
    return Answer<QString>(
        *this, [](const TaskUpload& up) -> QString { return up.sceneName; }, &TaskRender::GetSceneName, QString());
}

QString TaskUnderway::GetCameraName() const
{
    return Answer<QString>(
        *this, [](const TaskUpload& up) -> QString { return up.cameraSummary; }, &TaskRender::GetCameraName, QString());
}

QString TaskUnderway::GetRenderRange() const
{
    // A live upload shows "-" here, while a row with a null pointer shows an empty string. The
    // frame-number and consume getters below keep the same split.
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetRenderRange, QString());
}

QString TaskUnderway::GetRemark() const
{
    // An upload answers an empty remark, not "-".
    return Answer<QString>(
        *this, [](const TaskUpload&) -> QString { return QString(); }, &TaskRender::GetRemark, QString());
}

QString TaskUnderway::GetCreateTime() const
{
    return Answer<QString>(
        *this, [](const TaskUpload& up) -> QString { return TaskRender::FormatTime(up.createTime); },
        &TaskRender::GetCreateTime, QString());
}

QString TaskUnderway::GetTotalFrameNumber() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetTotalFrameNumber, QString());
}

QString TaskUnderway::GetSucceedFrameNumber() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetSucceedFrameNumber, QString());
}

QString TaskUnderway::GetFailureFrameNumber() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetFailureFrameNumber, QString());
}

QString TaskUnderway::GetRenderFrameNumber() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetRenderFrameNumber, QString());
}

QString TaskUnderway::GetQueueFrameNumber() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetQueueFrameNumber, QString());
}

QString TaskUnderway::GetVirtualConsume() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetVirtualConsume, QString());
}

QString TaskUnderway::GetRealConsume() const
{
    return Answer<QString>(
        *this, [](const TaskUpload&) { return kNone; }, &TaskRender::GetRealConsume, QString());
}

bool TaskUnderway::IsPaused() const
{
    return Answer<bool>(
        *this, [](const TaskUpload&) -> bool { return false; }, &TaskRender::IsPaused, false);
}

::StatusStyle TaskUnderway::GetStatusStyle() const
{
    // Answer would not do here: it holds the record's lock while TaskUpload::StatusStyle takes it
    // again, and std::mutex is not recursive.
    if (isUpload)
        return upload ? upload->StatusStyle() : ::StatusStyle();
    return render ? render->StatusStyle() : ::StatusStyle();
}

bool TaskUnderway::Match(const QString& text) const
{
    // Tested before the pointers, so an empty filter keeps even a row without a record.
    if (text.isEmpty())
        return true;
    // GetSceneName does the locking and gives an empty string for a null upload, which no
    // non-empty text matches. Case counts: "shot" does not find "Shot_01".
    if (isUpload)
        return GetSceneName().indexOf(text, 0, Qt::CaseSensitive) >= 0;
    return render && render->Match(text);
}

} // namespace Model
