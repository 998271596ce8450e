/*
 * Checks a task id character by character before it becomes part of a path, and builds a readable
 * refusal text for one that fails.
 */
#include "Logic/transmit/plain_name.h"

#include <QString>

namespace transmit {

bool isPlainName(const std::string& name)
{
    // Two dots are refused anywhere: "a..b" fails, "a.b" passes.
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    // The explicit size keeps an embedded NUL in the text, so the loop meets it.
    const QString text = QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    for (const QChar c : text) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::string notPlainNameError(const std::string& taskId)
{
    // Control characters are shown by their code, so the text stays readable.
    QString shown;
    for (const QChar c : QString::fromUtf8(taskId.data(), static_cast<int>(taskId.size()))) {
        // A newline is shown as \x0a.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
        else
            shown += c;
    }
    return "任务编号不能用作文件名: \"" + shown.toStdString() + "\"";
}

} // namespace transmit
