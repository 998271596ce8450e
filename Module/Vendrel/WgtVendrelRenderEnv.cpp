/*
 * Fills a list widget from the session whenever one of three controller signals arrives: the old
 * cards are dropped, a card is made for each environment of the current app type, and the add tile
 * follows. The constructor only connects, so the list stays empty until a signal or a direct call
 * of the slot. Cards and the editor need no link back to this page, since a change reaches it
 * through those signals.
 */
#include "WgtVendrelRenderEnv.h"

#include "ui_WgtVendrelRenderEnv.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <Utils/ListWidget.h>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"
#include "WgtVendrelRenderEnvCard.h"

namespace {

// Equals the fixed size a card gives itself, so the add tile fills a cell of the same size.
constexpr QSize kCardSize(260, 230);

} // namespace

WgtVendrelRenderEnv::WgtVendrelRenderEnv(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelRenderEnv)
{
    ui->setupUi(this);
    ListWidget::SetUpCardGrid(ui->listWidget);
    Controller* controller = Controller::Instance();
    connect(controller, &Controller::SglLoginSucceed, this, &WgtVendrelRenderEnv::SlotUpdateForm);
    connect(controller, &Controller::SglRenderEnvChanged, this, &WgtVendrelRenderEnv::SlotUpdateForm);
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelRenderEnv::SlotUpdateForm);
}

WgtVendrelRenderEnv::~WgtVendrelRenderEnv()
{
    delete ui;
}

void WgtVendrelRenderEnv::Clear()
{
    // A card's own slot may be running (its editor is open): cards go by
    // deferred deletion, never under a running slot.
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        // Only the widgets are taken off in this loop; the items stay until clear(), so the row
        // numbers remain valid.
        QListWidgetItem* item = ui->listWidget->item(row);
        if (QWidget* widget = ui->listWidget->itemWidget(item)) {
            ui->listWidget->removeItemWidget(item);
            // A deferred deletion comes later, so the old card is hidden now and does not show
            // among the new ones.
            widget->hide();
            widget->deleteLater();
        }
    }
    ui->listWidget->clear();
}

void WgtVendrelRenderEnv::SlotUpdateForm()
{
    Clear();
    const int appType = Controller::Instance()->GetAppType();
    Session* session = Session::Instance();
    QList<bs::FindRenderConfigResp_RenderEnv> envs;
    // -1 selects every type, with the defaults moved to the front. For A, B (default), C, D
    // (default) the result is D, B, A, C: defaults end up in reverse order, the others keep
    // theirs.
    if (appType == -1) {
        for (const auto& env : session->GetRenderEnvList()) {
            if (env.is_default())
                envs.prepend(env);
            else
                envs.append(env);
        }
    } else {
        envs = session->GetRenderEnvListByAppType(appType);
    }
    for (const auto& env : envs) {
        auto* card = new WgtVendrelRenderEnvCard(ui->listWidget);
        card->SetData(env);
        // Creating the item with the list as parent appends it, which setItemWidget() needs.
        auto* item = new QListWidgetItem(ui->listWidget);
        item->setSizeHint(card->size());
        ui->listWidget->setItemWidget(item, card);
    }
    AddTile();
}

// Must run after the cards, as the tile is simply appended.
void WgtVendrelRenderEnv::AddTile()
{
    auto* tile = new QWidget(ui->listWidget);
    tile->setFixedSize(kCardSize);
    auto* layout = new QHBoxLayout(tile);
    auto* add = new QToolButton(tile);
    add->setObjectName("btnAdd");
    add->setText(QStringLiteral("添加"));
    add->setFixedSize(120, 70);
    layout->addWidget(add);
    // Captures nothing, so a rebuild that drops this tile while the editor is open leaves the
    // handler with nothing stale to use.
    connect(add, &QToolButton::clicked, this, [] {
        WgtVendrelRenderEnvEditor editor(nullptr, -1);
        editor.exec();
    });
    auto* item = new QListWidgetItem(ui->listWidget);
    item->setSizeHint(tile->size());
    ui->listWidget->setItemWidget(item, tile);
}
