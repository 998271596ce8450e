#pragma once
// The dialog in which the customer rents new nodes: region, host type (with a
// CPU/GPU filter), image, system disk, pay type, count and name; after a
// priced summary it orders them with one RunNode request.
#include <QModelIndex>

#include <memory>

#include <Utils/Dialog.h>

#include "bs.pb.h"
#include "struct.pb.h"

namespace Ui {
class WgtPalumoNodeCreator;
}
class QListView;
class QStandardItemModel;

class WgtPalumoNodeCreator : public Dialog {
    Q_OBJECT

public:
    // Loads the first region's offers behind a wait box, then runs the
    // dialog; returns at once. GUI thread only.
    static void Exec();
    ~WgtPalumoNodeCreator() override;

private slots:
    void SlotHostTypeChanged(QModelIndex current, QModelIndex previous);
    void SlotHostTypeTypeChanged(int idx);
    void SlotImageChanged();
    void SlotSelectImage();
    void SlotBtnOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit WgtPalumoNodeCreator(const pb::ListNodesResp& offers);
    void ChangeRegion();
    int CurrentRegion() const;

    Ui::WgtPalumoNodeCreator* ui;
    QStandardItemModel* systemDiskModel = nullptr;
    pb::ListNodesResp offers;
    std::shared_ptr<pb::ImageInfo> currentImage;
};

// Fixes the height of a wrapping list so that all its rows show without a
// scroll bar.
void FitListHeight(QListView* view);
