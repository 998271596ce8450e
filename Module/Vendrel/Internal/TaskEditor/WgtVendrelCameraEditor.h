#pragma once
// Edits one camera or layer row of the task argument editor: size, frame
// range, output folder, V-Ray light-map files and Blender sampling limits.
#include <Utils/Dialog.h>

#include "TaskEditor/CameraArgs.h"
#include "pb.pb.h"

namespace Ui {
class WgtVendrelCameraEditor;
}

class WgtVendrelCameraEditor : public Dialog {
    Q_OBJECT

public:
    // `lightMap` is true for a 3ds Max V-Ray task.
    WgtVendrelCameraEditor(pb::AppType appType, bool lightMap, const CameraArgs& args);
    ~WgtVendrelCameraEditor() override;

    // The edited values; the name is not edited and comes back empty.
    CameraArgs GetCameraArgs() const;

private slots:
    void SlotBtnOk();

private:
    Ui::WgtVendrelCameraEditor* ui;
};
