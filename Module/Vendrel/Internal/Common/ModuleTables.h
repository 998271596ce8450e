#pragma once
// The module's constant tables: scene suffixes per application type, the order
// in which application types are offered, and the colour and label of every
// analysis and upload state. Built before any module code runs, never changed.
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// (colour, label) of a state.
using StatusStyle = QPair<QString, QString>;

// Application type (pb::AppType value) to its scene suffixes, lower case with the dot.
inline const QMap<int, QStringList> AppTypeSuffixes = {
    {0, {".max"}},     {1, {".c4d"}},      {2, {".mb", ".ma"}},
    {3, {".blend"}},   {4, {".uproject"}}, {6, {".hip", ".hiplc", ".hipnc"}},
    {7, {".vantage"}},
};

// Application types in the order they are offered to the customer.
inline const QList<int> AppTypeList = {0, 1, 2, 3, 4, 5, 6, 7};

inline const QMap<int, StatusStyle> AnalysisStateStyles = {
    {0, {"#F6D36C", "等待解析"}}, {1, {"#28BAD9", "上传中"}},   {2, {"#28BAD9", "解析中"}},
    {3, {"#FF0000", "解析失败"}}, {4, {"#F6D36C", "存在警告"}}, {5, {"#F6D36C", "取消中"}},
    {6, {"#1FAF67", "解析成功"}},
};

inline const QMap<int, StatusStyle> UploadStateStyles = {
    {0, {"#FDDB60", "等待中"}},   {1, {"#28BAD9", "获取线路"}},   {2, {"#28BAD9", "下载源任务"}},
    {3, {"#28BAD9", "压缩场景"}}, {4, {"#28BAD9", "计算源文件"}}, {5, {"#28BAD9", "上传中"}},
    {6, {"#28BAD9", "上传中"}},   {7, {"#F26E77", "上传失败"}},   {8, {"#1EB56A", "任务拆分中"}},
};

// The style of `state`; two empty texts for a state the table does not know.
inline StatusStyle LookupStatusStyle(const QMap<int, StatusStyle>& table, int state)
{
    return table.value(state, StatusStyle());
}
