/*
 * Unpacks one archive into a folder through the Unpack library, handing it the size and entry
 * limits, the cancel check and the progress position.
 */
#include "Zip/Archive.h"

#include "Utils/Limits.h"

#include <Unpack/Unpack.h>

namespace Zip::Detail {

std::expected<void, QString> Extract(const Sync::Context::Type& context, const QString& archivePath,
                                     const QString& folder, Reporter& reporter, std::int64_t base)
{
    if (auto library = ArchiveLibrary(); !library)
        return library;
    Unpack::Options options;
    options.limits.maxBytes = Limits::ArchiveBytes();
    options.limits.maxEntries = Limits::ArchiveEntries();
    if (context)
        options.cancelled = [&context] { return context->IsCancelled(); };
    // `base` shifts the position: with base 1000, a read of 50 is reported as 1050.
    options.progress = [&reporter, base](std::int64_t read) { reporter.Update(base + read); };
    return Unpack::Extract(archivePath, folder, options);
}

} // namespace Zip::Detail
