/*
 * Converts between the public std::string interface and the QString one inside, and spreads one
 * progress over several archives. Compress hands over to Pack; both Uncompress forms end in
 * Extract, with the single-archive form passing a list of one.
 */
#include "Utils/Zip.h"

#include "Zip/Archive.h"

#include <QFileInfo>

namespace Zip {

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

std::expected<void, std::string> Compress(const Sync::Context::Type& context, const std::string& path,
                                          const std::string& archive, const Progress& progress)
{
    auto result = Detail::Pack(context, Text(path), Text(archive), progress);
    if (!result)
        return std::unexpected(result.error().toStdString());
    return {};
}

std::expected<void, std::string> Uncompress(const Sync::Context::Type& context, const std::string& archive,
                                            const std::string& folder, const Progress& progress)
{
    return Uncompress(context, {{archive, folder}}, progress);
}

// Unpacks in list order and stops at the first failure, leaving the folders of earlier archives as
// they are.
std::expected<void, std::string> Uncompress(const Sync::Context::Type& context,
                                            const std::list<std::tuple<std::string, std::string>>& list,
                                            const Progress& progress)
{
    // Progress is measured in archive bytes, not unpacked bytes. With archives of 300 and 100
    // bytes the total is 400, and the second one reports from base 300.
    std::int64_t total = 0;
    for (const auto& [archive, folder] : list)
        total += QFileInfo(Text(archive)).size();
    Detail::Reporter reporter(total, progress);
    std::int64_t base = 0;
    for (const auto& [archive, folder] : list) {
        auto result = Detail::Extract(context, Text(archive), Text(folder), reporter, base);
        if (!result)
            return std::unexpected(result.error().toStdString());
        base += QFileInfo(Text(archive)).size();
        // Moves the position to the archive's end even if its last read was reported short of it.
        reporter.Update(base);
    }
    reporter.Finish();
    return {};
}

} // namespace Zip
