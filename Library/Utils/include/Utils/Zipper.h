#pragma once

#include "Utils/Sync/Context.h"
#include "Utils/UtilsExport.h"

#include <QString>

#include <functional>

// Unpacks one archive into a folder, reporting whole percentages. The same
// extraction rules as Zip::Uncompress (unsafe entries are refused, all or
// nothing).
class UTILS_EXPORT Zipper {
public:
    // format: "zip" or "7z".
    Zipper(const QString& archive, const QString& folder, const QString& format);

    void setProgressCallback(std::function<void(int percent)> callback);
    // Cancelling `context` ends the unpacking as a failure and leaves the
    // folder as it was.
    void setContext(Sync::Context::Type context);

    // True on success; otherwise getErrorMessage() tells why.
    bool uncompress();
    QString getErrorMessage() const;

private:
    QString archive_;
    QString folder_;
    QString format_;
    QString error_;
    std::function<void(int)> progress_;
    Sync::Context::Type context_;
};
