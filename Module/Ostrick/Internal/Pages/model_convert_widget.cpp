/*
 * Collects scene paths from a drop or the file dialog in one set and shows either the empty or the
 * filled look. Both ways end in addModelFiles(), which is also the refresh after the set has been
 * cleared. Submitting emits the paths with the chosen version and empties the set, so the page is
 * ready for the next batch.
 */
#include "Pages/model_convert_widget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QUrl>

#include <Utils/FilePicker.h>

#include "Common/fileutil.h"
#include "Logic/settings.h"
#include "Widgets/theme.h"
#include "ui_model_convert_widget.h"

namespace {

const QString kDragNull = QStringLiteral(":/images/model_convert_drag_null.png");
const QString kDragOk = QStringLiteral(":/images/model_convert_drag_ok.png");

} // namespace

ModelConvertWidget::ModelConvertWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ModelConvertWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("model_convert_widget"));
    // A plain list view lets the page's sheet reach the drop-down items.
    ui->comboBox->setView(new QListView());
    ui->labStatusLogo->setPixmap(QPixmap(kDragNull));
    ui->wgtFileCount->hide();
    ui->btnDo->hide();
    // Without this Qt delivers no drag events to the area, and the filter below would see none.
    ui->wgtDragCore->setAcceptDrops(true);
    ui->wgtDragCore->installEventFilter(this);
    ui->labTip1->installEventFilter(this);
    connect(ui->btnDelete, &QToolButton::clicked, this, [this] {
        chosen.clear();
        addModelFiles({});
    });
    connect(ui->btnDo, &QToolButton::clicked, this, &ModelConvertWidget::submitConversion);
    ui->textEdit->setEnabled(false);
}

ModelConvertWidget::~ModelConvertWidget() = default;

// Takes the paths as they come; duplicates are told apart by the exact string only.
void ModelConvertWidget::addModelFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        chosen.insert(path);
    const bool empty = chosen.isEmpty();
    ui->wgtFileCount->setVisible(!empty);
    ui->wgtNullTask->setVisible(empty);
    ui->btnDo->setVisible(!empty);
    ui->labStatusLogo->setPixmap(QPixmap(empty ? kDragNull : kDragOk));
    if (!empty) {
        // A set has no fixed order, so the name shown is that of an arbitrary chosen file. Three
        // files read like "a.max等3个文件".
        ui->labFileCount->setText(fileutil::fileName(*chosen.cbegin()) + QStringLiteral("等") +
                                  QString::number(chosen.size()) + QStringLiteral("个文件"));
    }
}

void ModelConvertWidget::submitConversion()
{
    const QString targetVer = ui->comboBox->currentText();
    // Taken as a copy before the emit, so clearing the set afterwards cannot touch what the
    // receivers were given. The button is hidden while nothing is chosen, so a click always has at
    // least one path to send.
    const QStringList files = modelFiles();
    emit sglNewModelConvert(files, targetVer);
    chosen.clear();
    addModelFiles({});
}

void ModelConvertWidget::pickFiles()
{
    const QStringList picked =
        FilePicker::GetOpenFileNames(this, QStringLiteral("请选择3dsMax文件"), LocalSettings::instance()->lastUsePath(),
                                     QStringLiteral(".max文件(*.max)"));
    // Cancelling the dialog gives an empty list and leaves both the selection and the remembered
    // folder alone.
    if (picked.isEmpty())
        return;
    LocalSettings::instance()->setLastUsePath(fileutil::dirPath(picked.first()));
    addModelFiles(picked);
}

bool ModelConvertWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtDragCore) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            const QMimeData* data = drag->mimeData();
            // The first URL decides whether the drag is accepted. One that is not a local file
            // turns into an empty path and fails the suffix test. Without acceptance here Qt sends
            // no drop.
            if (data->hasUrls() && !data->urls().isEmpty() &&
                data->urls().first().toLocalFile().endsWith(QStringLiteral(".max")))
                drag->acceptProposedAction();
        } else if (event->type() == QEvent::Drop) {
            QStringList paths;
            for (const QUrl& url : static_cast<QDropEvent*>(event)->mimeData()->urls())
                paths << url.toLocalFile();
            addModelFiles(paths);
        }
    } else if (watched == ui->labTip1 && event->type() == QEvent::MouseButtonPress) {
        pickFiles();
    }
    return QWidget::eventFilter(watched, event);
}
