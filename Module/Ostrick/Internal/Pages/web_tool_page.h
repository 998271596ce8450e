#pragma once
// The three web-tool pages of the main page: a looping animation that fills
// the page and "立即制作" floating near its bottom edge, which opens the tool's
// web address (signed in with the current user id and token) in the default
// browser.
#include <functional>
#include <memory>

#include <QSize>
#include <QString>
#include <QWidget>

class QMovie;
class QToolButton;
namespace Ui {
class WebToolPage;
}

class WebToolPage : public QWidget {
    Q_OBJECT

public:
    ~WebToolPage() override;

protected:
    WebToolPage(QWidget* parent, const QString& className, const QString& animation, const QSize& size,
                std::function<QString()> address);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openTool();

    std::unique_ptr<Ui::WebToolPage> ui;
    QMovie* movie = nullptr;
    QToolButton* btnGo = nullptr;
    std::function<QString()> address;
};

// Panorama publishing.
class WgtOstrickFullView : public WebToolPage {
    Q_OBJECT
public:
    explicit WgtOstrickFullView(QWidget* parent = nullptr);
};

// Model showcase.
class WgtOstrickModelView : public WebToolPage {
    Q_OBJECT
public:
    explicit WgtOstrickModelView(QWidget* parent = nullptr);
};

// Walk-through production.
class WgtOstrickWander : public WebToolPage {
    Q_OBJECT
public:
    explicit WgtOstrickWander(QWidget* parent = nullptr);
};
