/*
 * Puts the row's frame job id on the system clipboard and confirms it with a tool tip at the
 * button.
 */
#include "WgtVendrelTaskSlave.h"

#include <QClipboard>
#include <QGuiApplication>

#include <Utils/ToolTip.h>

WgtVendrelTaskSlave::ButtonCopyOrder::ButtonCopyOrder(QWidget* parent)
    : Button(":/Image/Vendrel/SlaveCopyOrder.png", parent)
{
}

void WgtVendrelTaskSlave::ButtonCopyOrder::SlotClicked()
{
    QGuiApplication::clipboard()->setText(SlaveId(), QClipboard::Clipboard);
    ToolTip::Show(this, QStringLiteral("已复制"), 2);
}
