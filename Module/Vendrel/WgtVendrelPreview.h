#pragma once
// The live preview of a frame being rendered: the picture and progress
// images behind the two addresses of the service, read off the GUI thread
// and refreshed a while after each read ended, until the dialog closes.
#include <QString>
#include <QTimer>

#include <Utils/Dialog.h>

namespace Ui {
class WgtVendrelPreview;
}

class WgtVendrelPreview : public Dialog {
    Q_OBJECT

public:
    WgtVendrelPreview(QString pictureUrl, QString progressUrl);
    ~WgtVendrelPreview() override;

public slots:
    void SlotExecuteUpdate();

private:
    struct Images;
    void ShowImages(const Images& images);

    Ui::WgtVendrelPreview* ui;
    QTimer timer;
    QString pictureUrl;
    QString progressUrl;
};
