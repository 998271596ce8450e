// The local names of a batch: last segment, decoding, position marks.
#include <gtest/gtest.h>

#include "Internal/DownloadNames.h"

using Zentiq::DownloadNames::ForBatch;
using Zentiq::DownloadNames::FromUrl;

namespace {

// One batch: names[i] is expected for urls[i], and `what` labels a failure.
struct BatchCase {
    const char* what;
    QStringList urls;
    QStringList names;
};

// Ends in a slash, so H alone has an empty last segment.
const QString H = "http://h/d/";

} // namespace

TEST(DownloadNames, BatchesGetOneUniqueNamePerUrl)
{
    // In "mark meets a name in use", index 2 wants x.txt, which index 1 holds. Its mark gives
    // x(2).txt, which index 0 holds, so the loop marks that name again and gets x(2)(2).txt.
    const BatchCase cases[] = {
        {"query cut, repeat marked", {H + "report.pdf?x=1&y=/z", H + "report.pdf"}, {"report.pdf", "report(1).pdf"}},
        {"marks are positions",
         {H + "a.txt", H + "b", H + "c", H + "a.txt", H + "d", H + "a.txt"},
         {"a.txt", "b", "c", "a(3).txt", "d", "a(5).txt"}},
        {"last extension",
         {H + "x", H + "y", H + "archive.tar.gz", H + "z", H + "archive.tar.gz"},
         {"x", "y", "archive.tar.gz", "z", "archive.tar(4).gz"}},
        {"leading dot", {H + ".profile", H + ".profile"}, {".profile", "(1).profile"}},
        {"no dot", {H + "README", H + "README"}, {"README", "README(1)"}},
        {"trailing slash", {H, H + "x", H}, {"", "x", "(2)"}},
        {"mark meets a name in use", {H + "x(2).txt", H + "x.txt", H + "x.txt"}, {"x(2).txt", "x.txt", "x(2)(2).txt"}},
        {"empty batch", {}, {}},
    };
    for (const BatchCase& c : cases)
        EXPECT_EQ(ForBatch(c.urls), c.names) << c.what;
}

TEST(DownloadNames, NameOfOneUrlStaysInsideTheFolder)
{
    // An encoded separator appears only after the URL was split at its slashes, so FromUrl's
    // second cut turns ..%2F..%2Fx.exe into x.exe. In ..%00 the NUL is dropped before the check
    // for "..", which then gives the empty name.
    const std::pair<QString, QString> cases[] = {
        {H + "a%20b%E4%B8%AD.txt", QString::fromUtf8("a b中.txt")},
        {H + "..%2F..%2Fx.exe", "x.exe"},
        {H + "sub%2Fx.exe", "x.exe"},
        {H + "sub%5Cx.exe", "x.exe"},
        {H + "%2E%2E", ""},
        {H + "%2E", ""},
        {H + "..", ""},
        {H + "page.html#part", "page.html#part"},
        {H + "evil.exe%00.pdf", "evil.exe.pdf"},
        {H + "a%0Ab%7F.txt", "ab.txt"},
        {H + "..%00", ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(FromUrl(url), name) << url.toStdString();
}
