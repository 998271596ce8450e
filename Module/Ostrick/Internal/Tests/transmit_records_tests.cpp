// The transfer records: field order (designated initialisers must follow
// it), the values a new record holds, and the help texts.
#include <gtest/gtest.h>

#include "Logic/transmit/common.h"

namespace {

// Only retryCount is compared at run time for the filled record; the order itself is checked by
// the compiler, so moving or renaming a field stops the build here.
TEST(transmitRecords, UploadEntryFieldsInOrder)
{
    // A field left out of the list would still compile and take its default, so a newly added
    // field has to be written in here by hand to have its place checked.
    const transmit::UploadEntry entry{.state = transmit::UploadState::WaitingToUpload,
                                      .retryCount = 1,
                                      .uploadMd5 = true,
                                      .uploadDir = "/tmp/scene",
                                      .taskId = "0123456789abcdef0123456789abcdef",
                                      .sceneName = "a.max",
                                      .sceneFileSize = 42,
                                      .cameras = "Cam1,Cam2",
                                      .submitTime = "12-17 01:02:03",
                                      .appType = "3dsmax",
                                      .packagePath = "/tmp/scene/0123.zip",
                                      .packSource = "/tmp/scene/*",
                                      .taskInfo = "{}",
                                      .modelTargetVersion = "",
                                      .progress = 50,
                                      .speed = "1.00MB",
                                      .error = ""};
    EXPECT_EQ(entry.retryCount, 1);
    // A const object without an initialiser compiles only if each number and enum field has a
    // default in the struct, so removing one of those defaults stops the build too.
    const transmit::UploadEntry fresh;
    EXPECT_EQ(fresh.state, transmit::UploadState::WaitingToPack);
    EXPECT_EQ(fresh.retryCount, 0);
    EXPECT_FALSE(fresh.uploadMd5);
    EXPECT_EQ(fresh.sceneFileSize, 0);
}

TEST(transmitRecords, DownloadProgressStartsEmpty)
{
    const transmit::DownloadProgress record{.state = transmit::DownloadState::Downloading,
                                            .taskId = "t",
                                            .progress = 5,
                                            .speed = "1.00K",
                                            .detail = "8.00Kbps",
                                            .error = "",
                                            .reason = ""};
    EXPECT_EQ(record.detail, "8.00Kbps");
    // A record nobody has filled must read as not started, at 0 percent and with empty texts.
    const transmit::DownloadProgress fresh;
    EXPECT_EQ(fresh.state, transmit::DownloadState::NotStarted);
    EXPECT_EQ(fresh.progress, 0);
    EXPECT_TRUE(fresh.taskId.empty() && fresh.speed.empty() && fresh.detail.empty() && fresh.error.empty());
}

TEST(transmitRecords, HelpTexts)
{
    // rfind with position 0 can match only at the very start: it gives 0 if the text begins with
    // this line, otherwise npos.
    EXPECT_EQ(transmit::downloadErrorTips.rfind(
                  "1、请检查网络连接是否正常，可点【基本设置 - 重置网络】后重新尝试下载；\n", 0),
              0u);
    // The leading line break proves that the item starts a line of its own, and ends_with that no
    // line break follows the last item.
    EXPECT_TRUE(transmit::downloadErrorTips.ends_with("\n6、可直接联系客服协助处理；"));
    EXPECT_TRUE(transmit::unzipErrorTips.ends_with("\n4、可直接联系客服协助处理；"));
    // The line break that closes the searched text shows that item 3 is a whole line, wherever it
    // stands.
    EXPECT_NE(transmit::zipErrorTips.find("3、可以在设置页面切换压缩包格式后，点击右边的[操作]-[重新提交]；\n"),
              std::string::npos);
    EXPECT_NE(transmit::uploadErrorTips.find("3、建议关闭翻墙软件上传；\n"), std::string::npos);
}

} // namespace
