/*
 * Reports plug-in repairs in a modal table and explains a failed row in a pop-up. showResults
 * creates the dialog, fills it through addResult, places it with placement and blocks in exec. The
 * status buttons of failed rows lead to PluginInstallErrorWidget::showReason, which builds its
 * single pop-up on first use and afterwards only changes its text and position. That pop-up does
 * not belong to the dialog and outlives it until the application ends.
 */
#include "Widgets/plugin_install_result_widget.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "Common/sysutil.h"
#include "Logic/functions.h"
#include "Widgets/theme.h"
#include <Utils/TextBreaks.h>
#include "Widgets/tool_widget.h"
#include "ui_plugin_install_error_widget.h"
#include "ui_plugin_install_result_widget.h"

namespace {

// showReason relies on this height: its 27 is half of 55, rounded down.
constexpr int kRowHeight = 55;
constexpr int kCardWidth = 700;

// Turns null by itself when the pop-up is deleted, so current() and showReason do not see a
// dangling pointer.
QPointer<PluginInstallErrorWidget> reasonPopup;

} // namespace

PluginInstallResultWidget::PluginInstallResultWidget(QWidget* parent)
    : Dialog(parent, false)
    , ui(std::make_unique<Ui::PluginInstallResultWidget>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    theme::applySkin(this, QStringLiteral("plugin_install_result_widget"));
    // Closing a visible QDialog rejects it, so both buttons end the exec call in showResults.
    connect(ui->btnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->btnOk, &QToolButton::clicked, this, &QWidget::close);

    QTableWidget* table = ui->tableWidget;
    table->verticalHeader()->hide();
    QHeaderView* header = table->horizontalHeader();
    // The outer columns keep 200 and 100 pixels and the folder column takes what is left: 300 in a
    // table 600 wide.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 200);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, 100);
    header->setDefaultAlignment(Qt::AlignLeft);
    header->setHighlightSections(false);
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

PluginInstallResultWidget::~PluginInstallResultWidget() = default;

void PluginInstallResultWidget::addResult(const PluginManager::InstallResult& entry)
{
    QTableWidget* table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setRowHeight(row, kRowHeight);
    // The table takes ownership of the items, and below of the button set as cell widget, so all
    // of them go with the dialog.
    table->setItem(row, 0, new QTableWidgetItem(entry.productName));
    table->setItem(row, 1, new QTableWidgetItem(entry.folder));
    auto* button = new QToolButton(table);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(entry.ok ? QStringLiteral("修复成功") : QStringLiteral("修复失败"));
    button->setIcon(QIcon(entry.ok ? QStringLiteral(":/images/success.png") : QStringLiteral(":/images/error.png")));
    table->setCellWidget(row, 2, button);
    // The entry is captured by value, so the click does not depend on the caller's list. Buttons
    // of successful rows are connected too, but do nothing.
    connect(button, &QToolButton::clicked, this, [entry, button] {
        if (!entry.ok)
            PluginInstallErrorWidget::showReason(sysutil::globalPos(button), entry.message);
    });
}

QRect PluginInstallResultWidget::placement(const QRect& root, const QSize& dialog)
{
    // A root of exactly 700 is not wider than the card and takes the second way. For a root of 600
    // by 400 at (100, 50) and a dialog of 700 by 500, the result starts at (50, 0): the negative
    // offsets of -50 let the dialog overlap the root evenly.
    if (root.width() > kCardWidth)
        return root;
    return QRect(
        QPoint((root.width() - dialog.width()) / 2 + root.x(), (root.height() - dialog.height()) / 2 + root.y()),
        dialog);
}

void PluginInstallResultWidget::showResults(const QList<PluginManager::InstallResult>& entries)
{
    QWidget* root = Functions::rootWidget();
    auto* dialog = new PluginInstallResultWidget(root);
    for (const PluginManager::InstallResult& entry : entries)
        dialog->addResult(entry);
    // Without a root the dialog still runs, at the place the window system gives it.
    if (root) {
        dialog->setGeometry(placement(root->geometry(), dialog->size()));
        // A minimised root is restored and brought forward before exec blocks, so the report does
        // not open over a hidden window.
        if (root->windowState() & Qt::WindowMinimized)
            root->showNormal();
        root->show();
        root->activateWindow();
    }
    dialog->exec();
    dialog->deleteLater();
}

PluginInstallErrorWidget::PluginInstallErrorWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PluginInstallErrorWidget>())
{
    ui->setupUi(this);
    // A Qt::Popup window closes by itself when the user clicks outside it, so no close button is
    // connected.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    theme::applySkin(this, QStringLiteral("plugin_install_error_widget"));
    // The picture sits in the card's right margin, beside the words; the
    // skin's sheet gives it.
    ui->wgtBack->setAttribute(Qt::WA_StyledBackground);
    auto* picture = new QLabel(ui->wgtBack);
    picture->setObjectName(QStringLiteral("labPicture"));
    // The picture keeps 4 pixels from either side of the margin and has a ratio of 4 to 3. With a
    // margin of 100 in a card 400 wide it starts at x 304 and measures 92 by 69.
    const int margin = ui->verticalLayout_2->contentsMargins().right();
    picture->setGeometry(ui->wgtBack->minimumWidth() - margin + 4, ui->verticalLayout_2->contentsMargins().top(),
                         margin - 8, (margin - 8) * 3 / 4);
}

PluginInstallErrorWidget::~PluginInstallErrorWidget() = default;

PluginInstallErrorWidget* PluginInstallErrorWidget::current()
{
    return reasonPopup.data();
}

void PluginInstallErrorWidget::showReason(const QPoint& globalPos, const QString& reason)
{
    // On the heap and deleted before the application object: a widget left
    // to static destruction would outlive it.
    static const bool created = [] {
        reasonPopup = new PluginInstallErrorWidget();
        qAddPostRoutine([] { delete reasonPopup.data(); });
        return true;
    }();
    Q_UNUSED(created);
    PluginInstallErrorWidget* popup = reasonPopup.data();
    // Null once the application's clean-up has deleted the pop-up. The static above runs a single
    // time, so it is not built again.
    if (!popup)
        return;
    // Must come before move, which reads the width and height that setReason adjusts.
    popup->setReason(reason);
    // The right edge meets globalPos.x and the middle lies 27 below globalPos.y. For (900, 300)
    // and a pop-up of 320 by 120 this gives (580, 267), with its middle at 327.
    popup->move(globalPos.x() - popup->width(), globalPos.y() - popup->height() / 2 + 27);
    popup->show();
}

void PluginInstallErrorWidget::setReason(const QString& reason)
{
    // Kept apart from the label, whose text may contain added breaks, so reason() returns the text
    // as it was passed.
    shownReason = reason;
    // Applies the skin's font first; otherwise the breaks would be measured in another one.
    ui->labContent->ensurePolished();
    const QMargins margins = ui->verticalLayout_2->contentsMargins();
    // Reasons name files: a path wraps anywhere rather than being cut.
    ui->labContent->setText(TextBreaks::BreakLongWords(reason, ui->labContent->fontMetrics(),
                                                       ui->wgtBack->minimumWidth() - margins.left() - margins.right()));
    adjustSize();
}

QString PluginInstallErrorWidget::reason() const
{
    return shownReason;
}

bool PluginInstallErrorWidget::event(QEvent* event)
{
    amendNativeClass(this, event);
    return QWidget::event(event);
}
