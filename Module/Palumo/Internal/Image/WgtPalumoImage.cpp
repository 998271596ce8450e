/*
 * Runs one background fetch loop and shows its result as cards on the GUI thread. A wake or the
 * refresh interval lets WorkerLoop call Refresh, which copies the region under the mutex, asks the
 * service without holding it, stores the list and emits SglUpdateListView; Qt queues that signal
 * to the GUI thread, where the cards are rebuilt. The region, the list and the call in flight are
 * shared under the mutex, while widgets are touched by the GUI thread alone. The stop request has
 * to precede the wait for the worker.
 */
#include "Image/WgtPalumoImage.h"

#include <glog/logging.h>

#include <Utils/ListWidget.h>

#include "Controller.h"
#include "Image/WgtPalumoImageCard.h"
#include "PalumoTiming.h"
#include "ServiceText.h"
#include "Session/Session.h"
#include "ThreadName.h"
#include "ui_WgtPalumoImage.h"

namespace {

// The values are page indexes of the stacked widget in the .ui form, so both must keep the same
// order.
enum Page { kInfoPage = 0, kEmptyPage = 1, kListPage = 2 };

} // namespace

WgtPalumoImage::WgtPalumoImage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoImage)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(kListPage);
    ListWidget::SetUpCardGrid(ui->listWidget);

    Controller* controller = Controller::Instance();
    region = controller->region;
    connect(ui->btnOpen, &QToolButton::clicked, this, []() { Session::Instance()->EnableCloudImage(); });
    connect(controller, &Controller::SglUserRightsChanged, this, &WgtPalumoImage::SlotUserRightsChanged);
    connect(this, &WgtPalumoImage::SglUpdateListView, this, &WgtPalumoImage::SlotUpdateListView);
    // Started after region is set and the update signal is connected, since the worker uses both.
    // With pending still false, the first fetch waits for a wake or one imageRefresh.
    worker = std::async(std::launch::async, [this]() {
        NameThisThread("PalumoImages");
        WorkerLoop();
    });
    connect(controller, &Controller::SglRegionChanged, this, [this]() {
        {
            std::lock_guard lock(mutex);
            region = Controller::Instance()->region;
        }
        Wake();
    });
    connect(controller, &Controller::SglImageRemoved, this, [this]() { Wake(); });
    connect(controller, &Controller::SglImageCreated, this, [this](pb::OssArea created) {
        Controller::Instance()->SetRegion(created);
        Wake();
    });
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtPalumoImage::SlotUpdateListView);
    connect(controller, &Controller::SglLogout, this, &WgtPalumoImage::ClearAccount);
    connect(controller, &Controller::SglOffline, this, &WgtPalumoImage::ClearAccount);
}

WgtPalumoImage::~WgtPalumoImage()
{
    RequestStop();
    worker.wait();
    delete ui;
}

void WgtPalumoImage::RequestStop()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
        // Makes a blocked ListImage return early; without it the worker would notice the stop only
        // after the reply.
        if (call)
            call->TryCancel();
    }
    condition.notify_all();
}

bool WgtPalumoImage::Stop(std::chrono::steady_clock::time_point deadline)
{
    RequestStop();
    return worker.wait_until(deadline) == std::future_status::ready;
}

void WgtPalumoImage::ClearAccount()
{
    {
        std::lock_guard lock(mutex);
        images.clear();
        // A fetch that began at count 3 finds 4 on its return and drops its reply, even if the
        // same user has signed in again, which the user id check would miss.
        ++cleared;
        if (call)
            call->TryCancel();
    }
    ui->listWidget->clear();
    ui->stackedWidget->setCurrentIndex(kListPage);
}

void WgtPalumoImage::Wake()
{
    {
        std::lock_guard lock(mutex);
        pending = true;
    }
    condition.notify_one();
}

void WgtPalumoImage::WorkerLoop()
{
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // A wake that came during Refresh left pending set, so the wait is skipped and the
            // wake is not lost. Several wakes before this point lead to one fetch, and a spurious
            // wake-up merely fetches early.
            if (!pending && !stop)
                condition.wait_for(lock, PalumoTiming::Get().imageRefresh);
            if (stop)
                return;
            pending = false;
        }
        Refresh();
    }
}

void WgtPalumoImage::Refresh()
{
    if (Controller::Instance()->internalUser)
        return;
    Session* session = Session::Instance();
    const int userId = session->GetUserId();
    if (userId <= 0 || !session->GetUserRights().cloudimageenabled())
        return;
    auto context = std::make_shared<grpc::ClientContext>();
    int wanted = 0;
    std::uint64_t clearedBefore = 0;
    {
        std::lock_guard lock(mutex);
        // Checked under the lock that publishes the call: a stop before this point found no call
        // to cancel, and one after it cancels this context.
        if (stop)
            return;
        wanted = region;
        clearedBefore = cleared;
        call = context;
    }
    const pb::ListImageResp reply =
        session->ListImage(static_cast<pb::OssArea>(wanted), pb::IAMGETYPE_CUSTOM, context.get());
    {
        std::lock_guard lock(mutex);
        call.reset();
        // Stopped, or the account or the module has gone meanwhile: nothing
        // to show or to log.
        if (stop || cleared != clearedBefore || session->Closed())
            return;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "WgtPalumoImage::Refresh"
                   << " 获取镜像列表失败 " << reply.basic().msg();
        return;
    }
    QList<pb::ImageInfo> list;
    for (const pb::ImageInfo& image : reply.imageinfo()) {
        if (!image.imageid().empty())
            list << image;
    }
    {
        std::lock_guard lock(mutex);
        // A list of a region or user left meanwhile is not shown; the change
        // has woken the worker for the new one.
        if (region != wanted || cleared != clearedBefore || session->GetUserId() != userId)
            return;
        images = list;
    }
    emit SglUpdateListView();
}

void WgtPalumoImage::SlotUserRightsChanged()
{
    if (!Session::Instance()->GetUserRights().cloudimageenabled())
        ui->stackedWidget->setCurrentIndex(kInfoPage);
}

void WgtPalumoImage::SlotUpdateListView()
{
    ui->listWidget->clear();
    QList<pb::ImageInfo> list;
    {
        std::lock_guard lock(mutex);
        list = images;
    }
    const QString query = ui->leQuery->text();
    for (const pb::ImageInfo& image : list) {
        if (image.imageid().empty() || !TitleMatches(image.title(), query))
            continue;
        auto* card = new WgtPalumoImageCard(ui->listWidget);
        card->SetImage(image);
        auto* item = new QListWidgetItem();
        item->setSizeHint(card->size());
        ui->listWidget->addItem(item);
        ui->listWidget->setItemWidget(item, card);
    }
    // Judged by the unfiltered list: three images and a query that matches none give a list page
    // without cards, not the empty page.
    ui->stackedWidget->setCurrentIndex(list.isEmpty() ? kEmptyPage : kListPage);
}
