/*
 * Passes the group flag and the text on to ShowLine; a null row counts as no group.
 */
#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::PillLineEdit::Show(const Row& row, const QString& text)
{
    ShowLine(row && row->isGroup, text);
}
