// The cells of the underway table, each filled from one row.
#include "WgtVendrelUnderway.h"

#include <QPixmap>

namespace {

// An upload row is ruled out before its render is looked at, and a row without a render counts as
// no member either.
bool IsMember(const WgtVendrelUnderway::Row& row)
{
    return row && !row->isUpload && row->render && row->render->inExpandedGroup;
}

bool IsGroup(const WgtVendrelUnderway::Row& row)
{
    return row && !row->isUpload && row->render && row->render->isGroup;
}

} // namespace

// Uploads and null rows hand over an empty task instead of skipping the call, so the arrow is told
// about every row the cell is given.
void WgtVendrelUnderway::GroupArrow::SetData(const Row& row)
{
    SetTask(row && !row->isUpload ? row->render : Model::TaskRender::Type());
}

void WgtVendrelUnderway::SceneNameLabel::SetData(const Row& row)
{
    // A null row is blanked like a member row, so neither text of an earlier row stays in the
    // cell.
    if (!row || IsMember(row))
        SetTexts(QString(), QString());
    else
        SetTexts(row->GetRemark(), row->GetSceneName());
}

void WgtVendrelUnderway::PillLine::SetLine(const Row& row, const QString& text)
{
    // IsGroup is false for a null row, so the callers may pass one with an empty text and get a
    // plain line without the pill.
    ShowLine(IsGroup(row), text);
}

void WgtVendrelUnderway::CameraNameLabel::SetData(const Row& row)
{
    SetLine(row, row ? row->GetCameraName() : QString());
}

void WgtVendrelUnderway::RenderRangeLabel::SetData(const Row& row)
{
    SetLine(row, row ? row->GetRenderRange() : QString());
}

void WgtVendrelUnderway::CreateTimeLabel::SetData(const Row& row)
{
    setText(row->GetCreateTime());
}

void WgtVendrelUnderway::TotalFrameNumberLabel::SetData(const Row& row)
{
    setText(row->GetTotalFrameNumber());
}

void WgtVendrelUnderway::RenderFrameNumberLabel::SetData(const Row& row)
{
    setText(row->GetRenderFrameNumber());
}

void WgtVendrelUnderway::SucceedFrameNumberLabel::SetData(const Row& row)
{
    setText(row->GetSucceedFrameNumber());
}

void WgtVendrelUnderway::QueueFrameNumberLabel::SetData(const Row& row)
{
    setText(row->GetQueueFrameNumber());
}

void WgtVendrelUnderway::FailureFrameNumberLabel::SetData(const Row& row)
{
    // The comparison is on the text, so just an exact "0" stays plain; "3" becomes "<font
    // color='#FF0000'>3</font>" and shows red. Both branches set the format, because a label keeps
    // the format of the row it showed before. The text is escaped since it is placed inside
    // markup.
    const QString text = row->GetFailureFrameNumber();
    if (text == "0") {
        setTextFormat(Qt::PlainText);
        setText(text);
    } else {
        setTextFormat(Qt::RichText);
        setText(QString("<font color='#FF0000'>%1</font>").arg(text.toHtmlEscaped()));
    }
}

void WgtVendrelUnderway::VirtualConsumeLabel::SetData(const Row& row)
{
    setText(row->GetVirtualConsume());
}

WgtVendrelUnderway::StatusWidget::StatusWidget()
    : banner(new QLabel(this))
{
    // Mouse events pass through this cell and its banner to the widget beneath, so clicks on the
    // status still reach the table.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    banner->setObjectName("labPauseBanner");
    // Laid over the status text on purpose: a paused task's ribbon.
    banner->setProperty("overlay", true);
    // The banner has a fixed place, 40 by 18 pixels from (20, 5), and the pixmap is scaled to fill
    // it.
    banner->setGeometry(20, 5, 40, 18);
    banner->setPixmap(QPixmap(":/Image/Vendrel/PauseBanner.png"));
    banner->setScaledContents(true);
    banner->hide();
}

void WgtVendrelUnderway::StatusWidget::SetData(const Row& row)
{
    // A group row shows no state of its own. The banner has to be hidden here too, or a paused
    // task shown earlier would leave it behind.
    if (IsGroup(row)) {
        banner->hide();
        Update(QString(), QString());
        return;
    }
    // A stopped upload gets its own label and colour before the general style is asked for. The
    // lock covers just the copy of the flag and is released before the widgets change. An upload
    // that isn't stopped goes on to the common path below.
    if (row->isUpload && row->upload) {
        bool stopped = false;
        {
            auto lock = row->upload->Lock();
            stopped = row->upload->stopped;
        }
        if (stopped) {
            Update(QStringLiteral("已暂停"), "#FDDB60");
            banner->hide();
            return;
        }
    }
    const ::StatusStyle style = row->GetStatusStyle();
    // The pair holds colour, then label.
    Update(style.second, style.first);
    banner->setVisible(row->IsPaused());
}

bool WgtVendrelUnderway::StatusWidget::BannerShown() const
{
    // isHidden() reports what was set on the banner itself; isVisible() would also be false while
    // a parent is not shown.
    return !banner->isHidden();
}

void WgtVendrelUnderway::WgtVendrelUnderwaySyncDownload::SetData(const Row& row)
{
    SetTask(row && !row->isUpload ? row->render : Model::TaskRender::Type());
}
