/*
 * Shows remark and scene name, both blank for a null row or a task inside an expanded group.
 */
#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::SceneNameLabel::SetData(const Row& row)
{
    if (!row || (!row->isGroup && row->inExpandedGroup))
        SetTexts(QString(), QString());
    else
        SetTexts(row->GetRemark(), row->GetSceneName());
}
