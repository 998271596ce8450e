// The module tables and the suffix helpers over them.
#include <gtest/gtest.h>

#include <cctype>

#include "Common/ModuleTables.h"
#include "Controller/Controller.h"

namespace {

// Pins the static tables that map app types to scene suffixes and state numbers to colour and
// text, together with the lookups over them. The suffix cases go from text to type number, with -1
// for no match, and the other tests check list order, table sizes and the default style for an
// unlisted state.
struct SuffixCase {
    const char* suffix;
    int appType;
};

void PrintTo(const SuffixCase& c, std::ostream* os)
{
    *os << '"' << c.suffix << '"';
}

class AppTypeOfSuffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(AppTypeOfSuffix, FindsTheTypeOrMinusOne)
{
    EXPECT_EQ(Controller::AppTypeOfSuffix(QString::fromUtf8(GetParam().suffix)), GetParam().appType);
}

// The match is exact: ".MAX" fails on case and "max" on the missing dot. ".su" gives -1 because
// type 5 lists no suffix.
INSTANTIATE_TEST_SUITE_P(Cases, AppTypeOfSuffix,
                         ::testing::Values(SuffixCase{".max", 0}, SuffixCase{".ma", 2}, SuffixCase{".mb", 2},
                                           SuffixCase{".hipnc", 6}, SuffixCase{".vantage", 7}, SuffixCase{".MAX", -1},
                                           SuffixCase{"max", -1}, SuffixCase{"", -1}, SuffixCase{".su", -1}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so ".max"
                             // becomes "Case0__max". The prefix also gives the empty suffix a
                             // usable name, "Case7_".
                             std::string name = "Case" + std::to_string(info.index) + "_";
                             for (const char* p = info.param.suffix; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ModuleTables, AllSceneSuffixesInTypeOrder)
{
    // Order matters here: suffixes follow the type numbers, and within type 2 ".mb" precedes
    // ".ma".
    EXPECT_EQ(Controller::AllSceneSuffixes(), QStringList({".max", ".c4d", ".mb", ".ma", ".blend", ".uproject", ".hip",
                                                           ".hiplc", ".hipnc", ".vantage"}));
}

TEST(ModuleTables, TypeFiveHasNoSuffixButIsOffered)
{
    EXPECT_TRUE(AppTypeSuffixes.value(5).isEmpty());
    EXPECT_EQ(AppTypeList, QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ModuleTables, StatusStyles)
{
    EXPECT_EQ(LookupStatusStyle(AnalysisStateStyles, 3), StatusStyle("#FF0000", "解析失败"));
    EXPECT_EQ(LookupStatusStyle(AnalysisStateStyles, 6), StatusStyle("#1FAF67", "解析成功"));
    EXPECT_EQ(LookupStatusStyle(UploadStateStyles, 5), StatusStyle("#28BAD9", "上传中"));
    EXPECT_EQ(LookupStatusStyle(UploadStateStyles, 6), StatusStyle("#28BAD9", "上传中"));
    EXPECT_EQ(LookupStatusStyle(UploadStateStyles, 8), StatusStyle("#1EB56A", "任务拆分中"));
    // State 7 in the first table and 9 in the second have no entry, so the lookup yields a default
    // style.
    EXPECT_EQ(LookupStatusStyle(AnalysisStateStyles, 7), StatusStyle());
    EXPECT_EQ(LookupStatusStyle(UploadStateStyles, 9), StatusStyle());
    EXPECT_EQ(AnalysisStateStyles.size(), 7);
    EXPECT_EQ(UploadStateStyles.size(), 9);
}

} // namespace
