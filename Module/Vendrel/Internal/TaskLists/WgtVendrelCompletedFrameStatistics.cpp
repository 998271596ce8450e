/*
 * Shows two frame counts that meet in the middle of the cell: the left label is right-aligned, the
 * right one left-aligned, and resizeEvent keeps both at half the width.
 */
#include "WgtVendrelCompleted.h"

#include <QHBoxLayout>

WgtVendrelCompleted::WgtFrameStatistics::WgtFrameStatistics()
    : labSucceed(new QLabel(this))
    , labFailure(new QLabel(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    labSucceed->setObjectName("labSucceed");
    labSucceed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labSucceed->setTextFormat(Qt::PlainText);
    labFailure->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labSucceed);
    layout->addWidget(labFailure);
}

void WgtVendrelCompleted::WgtFrameStatistics::SetData(const Row& row)
{
    labSucceed->setText(row ? row->GetSucceedFrameNumber() : QString("0"));
    const QString failed = row ? row->GetFailureFrameNumber() : QString("0");
    if (failed == "0") {
        labFailure->setTextFormat(Qt::PlainText);
        labFailure->setText(" 0");
    } else {
        labFailure->setTextFormat(Qt::RichText);
        // arg() fills the lowest marker present, so a lone %2 works. The non-breaking space keeps
        // the gap that rich text would drop from a plain leading blank.
        labFailure->setText(QString("<font color='#FF0000'>&nbsp;%2</font>").arg(failed));
    }
}

void WgtVendrelCompleted::WgtFrameStatistics::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A cell of 81 px gives each label 40 px.
    labSucceed->setFixedWidth(width() / 2);
    labFailure->setFixedWidth(width() / 2);
}
