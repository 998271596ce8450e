#pragma once
// Protocol fields, storage keys and paths of the download code are UTF-8
// std::string; the widgets and the hub speak QString.
#include <QString>

#include <string>

namespace Download {

inline QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

inline std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace Download
