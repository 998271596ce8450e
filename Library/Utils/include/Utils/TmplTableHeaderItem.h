#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "Utils/UtilsExport.h"

// One column of a TmplTableHeader: descriptor i describes table column i + 1.
struct UTILS_EXPORT TmplTableHeaderItem {
    QString title;
    std::function<QWidget*()> factory; // builds one cell widget of the column
    int width = 0;                     // fixed width; 0 = shares the rest
    int fontSize = 14;                 // title font pixel size
    int alignment = Qt::AlignHCenter;  // Qt alignment flags of the title

    TmplTableHeaderItem() = default;
    TmplTableHeaderItem(QString title, std::function<QWidget*()> factory, int width, int fontSize, int alignment)
        : title(std::move(title))
        , factory(std::move(factory))
        , width(width)
        , fontSize(fontSize)
        , alignment(alignment)
    {
    }
};
