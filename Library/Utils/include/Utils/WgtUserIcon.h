#pragma once

#include <QImage>
#include <QWidget>

#include "Utils/Sync/Context.h"
#include "Utils/UtilsExport.h"

// A round avatar. Assign `image`, then call update(); a null image draws a
// neutral placeholder.
class UTILS_EXPORT WgtUserIcon : public QWidget {
    Q_OBJECT

public:
    explicit WgtUserIcon(QWidget* parent = nullptr);
    ~WgtUserIcon() override;

    QImage image;

    // Shows the picture at `url`, read under `context` within `seconds`: an
    // empty address clears it, the address shown already is not read again,
    // and a download that ends after a newer address came is dropped, so an
    // older avatar never replaces a newer one. True when a download starts.
    bool ShowAvatar(const QString& url, const Sync::Context::Type& context, int seconds);

signals:
    void SglEnter();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    QString avatarUrl;
};
