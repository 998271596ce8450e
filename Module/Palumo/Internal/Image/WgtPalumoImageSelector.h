#pragma once
// The "选择镜像" dialog of the node creator: one radio button per image of
// the list handed in; Exec returns a copy of the chosen record, or nothing.
#include <QList>

#include <optional>
#include <string>

#include <Utils/Dialog.h>

#include "bs.pb.h"

namespace Ui {
class WgtPalumoImageSelector;
}
class QRadioButton;

class WgtPalumoImageSelector : public Dialog {
    Q_OBJECT

public:
    WgtPalumoImageSelector(const QList<pb::ImageInfo>& images, const std::string& currentImageId);
    ~WgtPalumoImageSelector() override;

    std::optional<pb::ImageInfo> Exec();

private:
    Ui::WgtPalumoImageSelector* ui;
    QList<pb::ImageInfo> images;
    QList<QRadioButton*> buttons;
};
