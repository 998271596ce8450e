/*
 * Hands a render row's charged and original amounts to the cell and repaints it, with zeros
 * otherwise.
 */
#include "WgtVendrelUnderwayRealConsume.h"

void WgtVendrelUnderwayRealConsume::SetData(const std::shared_ptr<Model::TaskUnderway>& row)
{
    const bool render = row && !row->isUpload && row->render;
    real = render ? row->render->GetRealConsumeValue() : 0;
    original = render ? row->render->GetOriginalConsumeValue() : 0;
    update();
}
