/*
 * Adds a button inside a line edit that opens a file or folder picker and writes the choice into
 * the text. The picker starts at the typed path if it exists, otherwise at the last used one.
 * SglChanged is emitted only after a choice made here, not on typing.
 */
#include "Utils/PathSelectLineEdit.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

#include "Utils/FilePicker.h"
#include "Utils/Settings.h"

PathSelectLineEdit::PathSelectLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    btnSelect = new QToolButton(this);
    btnSelect->setObjectName("btnSelect");
    btnSelect->setCursor(Qt::PointingHandCursor);
    btnSelect->setText(QStringLiteral("…"));
    btnSelect->setFixedSize(18, 18);
    // The right margin keeps text clear of the button: 18 wide, with 4 on either side.
    setTextMargins(4, 0, 26, 0);
    connect(btnSelect, &QToolButton::clicked, this, &PathSelectLineEdit::SlotSelect);
}

PathSelectLineEdit::~PathSelectLineEdit() = default;

void PathSelectLineEdit::SlotSelect()
{
    QString start = text().trimmed();
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = Settings::Instance()->GetLastUsedPath();

    QString chosen;
    if (selectType == Folder) {
        chosen = FilePicker::GetExistingDirectory(this, QStringLiteral("选择文件夹"), start);
    } else {
        // A filter such as "*.vrmap *.vrlmap" becomes one file-dialog filter.
        QString filter = nameFilter.trimmed();
        // "*.a *.b" becomes "*.a *.b (*.a *.b)"; a filter that already has a bracket is passed on
        // unchanged.
        if (!filter.isEmpty() && !filter.contains('('))
            filter = QStringLiteral("%1 (%1)").arg(filter);
        chosen = FilePicker::GetOpenFileName(this, QStringLiteral("选择文件"), start, filter);
    }
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // A chosen folder is remembered itself, a file by the folder that holds it.
    Settings::Instance()->SetLastUsedPath(selectType == Folder ? info.absoluteFilePath() : info.absolutePath());
    setText(QDir::toNativeSeparators(chosen));
    emit SglChanged(text());
}

void PathSelectLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    btnSelect->move(width() - btnSelect->width() - 4, (height() - btnSelect->height()) / 2);
}
