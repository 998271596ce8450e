#pragma once
// The automatic plug-in repair's report: one row per 3ds Max installation
// (product, folder, "修复成功" or "修复失败"); a failed row's status button
// shows its reason in the one reason pop-up.
#include <memory>

#include <QList>
#include <QPoint>
#include <QRect>

#include <Utils/Dialog.h>

#include "Logic/plugin_manager.h"

class QToolButton;
namespace Ui {
class PluginInstallResultWidget;
class PluginInstallErrorWidget;
} // namespace Ui

class PluginInstallResultWidget : public Dialog {
    Q_OBJECT

public:
    // Builds, fills and places the dialog over the module root widget, runs
    // it modally and returns when it has been closed.
    static void showResults(const QList<PluginManager::InstallResult>& entries);
    // Where the dialog goes: the root's own geometry when the root is wider
    // than the card, otherwise centred on the root.
    static QRect placement(const QRect& root, const QSize& dialog);

    explicit PluginInstallResultWidget(QWidget* parent);
    ~PluginInstallResultWidget() override;

    void addResult(const PluginManager::InstallResult& entry);

private:
    std::unique_ptr<Ui::PluginInstallResultWidget> ui;
};

class PluginInstallErrorWidget : public QWidget {
    Q_OBJECT

public:
    // Shows the reason pop-up left of `globalPos`, vertically around the
    // middle of a 55-pixel row; one pop-up, reused.
    static void showReason(const QPoint& globalPos, const QString& reason);
    // The pop-up once built, else null.
    static PluginInstallErrorWidget* current();

    explicit PluginInstallErrorWidget(QWidget* parent = nullptr);
    ~PluginInstallErrorWidget() override;

    // Shows `reason` below the title; the card grows for a long one.
    void setReason(const QString& reason);
    QString reason() const;

protected:
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Ui::PluginInstallErrorWidget> ui;
    QString shownReason;
};
