#pragma once
// How every task view shows one state of a task, a result download or a
// local upload: a short name, its colour, a one-line description, an icon,
// and which panel the view shows (waiting, or failure with a retry action).
#include <QString>

struct StatusStyle {
    QString label;
    QString color; // "#RRGGBB"
    QString tip;
    QString icon; // a resource path among the module's pictures
    bool waiting = false;
    bool failed = false;
};
