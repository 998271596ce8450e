#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::RenderRangeLabel::SetData(const Row& row)
{
    // A group row reads "共%1帧" with its summed frames.
    Show(row, row ? row->GetRenderRange() : QString());
}
