/*
 * Gives the status style of the task when kind is 1, otherwise that of the upload.
 */
#include "application/task_entry.h"

StatusStyle UnderwayTaskEntry::statusStyle() const
{
    return kind == 1 ? task.statusStyle() : upload.statusStyle();
}
