#pragma once
// The images page: the customer's custom machine images of the current
// region as cards, with a name search, an empty state, and an information
// page with "开通" while the image service is off. A worker of the page
// fetches the list every imageRefresh and at once on a region change, a new
// or a removed image; it stops (cancelling a fetch in flight) and is joined
// when the page goes. Signing out or going offline empties the page.
#include <QList>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include <grpcpp/client_context.h>

#include "bs.pb.h"

namespace Ui {
class WgtPalumoImage;
}

class WgtPalumoImage : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoImage(QWidget* parent);
    ~WgtPalumoImage() override;

    // One fetch of the list; runs on the worker.
    void Refresh();
    // Stops the worker, cancelling a fetch in flight, and waits for it until
    // `deadline`; false when it still runs then (module teardown).
    bool Stop(std::chrono::steady_clock::time_point deadline);

signals:
    void SglUpdateListView();

public slots:
    void SlotUserRightsChanged();
    void SlotUpdateListView();

private:
    void Wake();
    void WorkerLoop();
    void RequestStop();
    // Forgets the stored list and any fetch in flight for it.
    void ClearAccount();

    Ui::WgtPalumoImage* ui;
    std::mutex mutex;
    std::condition_variable condition;
    // Guarded by `mutex`: the stop request, a wake that came during a fetch,
    // the region to fetch (the GUI thread's copy of the current region), the
    // call in flight, the stored list and the number of times it was cleared
    // (a fetch begun before a clear is not stored).
    bool stop = false;
    bool pending = false;
    int region = 0;
    std::uint64_t cleared = 0;
    std::shared_ptr<grpc::ClientContext> call;
    QList<pb::ImageInfo> images;
    std::future<void> worker;
};
