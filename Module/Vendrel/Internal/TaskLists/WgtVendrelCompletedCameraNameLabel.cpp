#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::CameraNameLabel::SetData(const Row& row)
{
    // A group row reads "共%1个任务".
    Show(row, row ? row->GetCameraName() : QString());
}
