#pragma once
// One saved render configuration on the render environment page: its name,
// software and plug-in versions, the "默认" ribbon of the default one, and
// delete, set-default (offered while hovered) and edit.
#include <memory>

#include <QVariantList>
#include <QWidget>

#include "Session/sessionRe.h"

class QStringListModel;
namespace Ui {
class RenderConfigCard;
}

class RenderConfigCard : public QWidget {
    Q_OBJECT

public:
    explicit RenderConfigCard(QWidget* parent = nullptr);
    ~RenderConfigCard() override;

    void setConfig(SessionRe::RenderConfig config);
    void refreshView();
    void editConfig();
    // The card as a request: name, software and version ids, with `isDefault`.
    SessionRe::CreateConfig createConfig(bool isDefault) const;
    bool hovered() const { return isHovered; }
    // The ribbon's word as painted, for the check that it lies inside the card.
    Q_INVOKABLE QVariantList paintedTexts() const;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::RenderConfigCard> ui;
    QStringListModel* model = nullptr;
    SessionRe::RenderConfig data;
    bool isHovered = false;
};
