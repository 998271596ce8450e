#pragma once
// The live state of a task rendering in the cloud: the render and progress
// pictures the service publishes for it, fetched again every 11 ticks with a
// countdown in the title, until the customer closes the overlay or the task
// stops rendering. One dialog per process, on the heap under the module root
// widget; the underway page opens it with showPreview.
#include <atomic>
#include <memory>

#include <QPointer>
#include <QString>

#include <Utils/Dialog.h>

class QTimer;
namespace Ui {
class RenderPreviewDialog;
}

class RenderPreviewDialog : public Dialog {
    Q_OBJECT

public:
    // Creates the dialog on first use, covers the root widget and runs one
    // preview of the task; returns when it closes. GUI thread.
    static void showPreview(const QString& taskId);
    // The dialog, or null before the first preview (tests).
    static RenderPreviewDialog* current();

    explicit RenderPreviewDialog(QWidget* parent);
    ~RenderPreviewDialog() override;

    // Runs one preview modally; the picture folder is removed afterwards.
    void runPreview(const QString& taskId);

    // What a refresh job fetched, handed back to the GUI thread.
    struct Outcome {
        quint64 generation = 0;
        bool renderLoaded = false;
        bool progressLoaded = false;
        QByteArray renderPicture;
        QByteArray progressPicture;
    };
    // The refresh job (pool worker): asks for the two addresses and fetches
    // the pictures; touches no widget and no file. The GUI thread writes them
    // into the picture folder only while their opening lasts, so a job that
    // outlives the dialog cannot bring back the folder its close removed.
    static Outcome refreshPreview(const QString& taskId);

signals:
    void sglSwitchStackedWidget(int idx);

public slots:
    void slotTimeout();
    void slotSwitchStackedWidget(int idx);

private:
    void applyOutcome(const Outcome& outcome);

    static QPointer<RenderPreviewDialog> instance;

    std::unique_ptr<Ui::RenderPreviewDialog> ui;
    QTimer* timer = nullptr;
    int tickCount = 0;
    QString taskId;
    std::atomic<bool> refreshing{false};
    QString renderImagePath;
    QString progressImagePath;
    // Each opening has its own number; a job of an earlier one changes nothing.
    quint64 generation = 0;
    // The picture folder is ours alone (not a link, not another user's).
    bool folderUsable = false;
};
