#pragma once
// One custom machine image on the images page: title, status, size, creation
// and expiry time, and a delete button for images that are ready.
#include <QWidget>

#include <string>

#include "bs.pb.h"

namespace Ui {
class WgtPalumoImageCard;
}

class WgtPalumoImageCard : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoImageCard(QWidget* parent);
    ~WgtPalumoImageCard() override;

    void SetImage(const pb::ImageInfo& image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Ui::WgtPalumoImageCard* ui;
    std::string imageId;
    bool hovered = false;
};
