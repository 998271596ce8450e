// Links the desktop cannot open say so, naming the address; the sign-in
// page asks its links' addresses when clicked; transport failures read as
// Chinese sentences.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <QUrl>

#include <functional>

#include "Support/NoOpener.h"
#include "Utils/MessageBoxSink.h"
#include "Utils/OpenLink.h"
#include "Utils/ScrollMessageButton.h"
#include "Utils/TransportFailure.h"
#include "Utils/WgtLogin.h"
#include "Utils/WgtUserDetail.h"
#include "Utils/WgtUserIcon.h"

namespace {

using Kind = MessageBoxSink::Kind;

// The user pop-up with plain parts, as a module's form gives them.
class UserDetail : public WgtUserDetail {
public:
    UserDetail()
    {
        // web and forget come from their in-class initializers, which run before this body, so
        // both buttons exist here. Parts is filled by position, so the order of the entries
        // decides which button gets which role.
        Parts parts{new QLabel(this),
                    new QLabel(this),
                    new WgtUserIcon(this),
                    new QToolButton(this),
                    new QToolButton(this),
                    web,
                    forget};
        // Also filled by position. The first two actions do nothing, as no case here triggers
        // them; the last two return the addresses that the web and forget cases expect to see
        // named.
        Actions actions{[] {}, [] {}, [] { return QStringLiteral("https://site.test/"); },
                        [] { return QStringLiteral("https://site.test/forget.html"); }};
        Wire(parts, actions);
    }
    QToolButton* web = new QToolButton(this);
    QToolButton* forget = new QToolButton(this);
};

// A sign-in page whose links come from `site` as it is when clicked.
class SitePage : public WgtLogin {
public:
    // Keeps the pointer, not the text, so the string must outlive the page and later changes to it
    // are seen.
    explicit SitePage(const QString* site)
        : site(site)
    {
        // The site member is already set when this body runs, and a virtual call made here reaches
        // this class's own UpdateLinks, so the first arguments carry a register address too.
        Arguments arguments;
        arguments.appName = "Vendrel";
        UpdateLinks(arguments);
        SetArguments(arguments);
    }

protected:
    // Fills in the register address and leaves the other links as they came. It reads the string
    // anew on each call, so the result follows the site's present value.
    void UpdateLinks(Arguments& links) const override { links.registerUrl = *site + "/register"; }

private:
    const QString* site;
};

struct NoOpenerCase {
    const char* name;
    std::function<void()> open;
    QString title;
    QString named; // the address the box names
};

// Six ways to open a link must end alike: one error box with the right title and the address
// without its query. For "/pay?token=secret" the box names "/pay".
TEST(OpenLinkTest, WithoutAnOpenerABoxNamesTheAddress)
{
    // Declared before the cases, because the sign-in case captures it by reference and runs later,
    // in the loop.
    const QString site = "https://site.test";
    const std::vector<NoOpenerCase> cases = {
        {"web page", [] { EXPECT_FALSE(OpenLinkOrSay(nullptr, QString("https://site.test/pay?token=secret"))); },
         "打开网页失败", "https://site.test/pay"},
        {"folder", [] { EXPECT_FALSE(OpenLinkOrSay(nullptr, QUrl::fromLocalFile("/srv/results"))); }, "打开文件夹失败",
         "/srv/results"},
        {"sign-in page link",
         [&site] {
             SitePage page(&site);
             page.findChild<QToolButton*>("btnRegister")->click();
         },
         "打开网页失败", "https://site.test/register"},
        {"user pop-up web site",
         [] {
             UserDetail detail;
             detail.web->click();
         },
         "打开网页失败", "https://site.test/"},
        {"user pop-up forgotten password",
         [] {
             UserDetail detail;
             detail.forget->click();
         },
         "打开网页失败", "https://site.test/forget.html"},
        {"notice link",
         [] {
             ScrollMessageButton notice;
             notice.SetData({{"公告", "https://site.test/notice?id=5&token=secret"}});
             notice.click();
         },
         "打开网页失败", "https://site.test/notice"},
    };
    TestKit::NoOpener noOpener;
    for (const NoOpenerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sink for each case, so the count below covers that case's boxes.
        MessageBoxSink sink;
        c.open();
        const auto errors = sink.Shown(Kind::Error);
        // An assertion, since the lines below read errors[0]; on an empty list the test ends here.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].title, c.title);
        EXPECT_TRUE(errors[0].text.contains(c.named)) << errors[0].text.toStdString();
        // Needed beside the check above: contains() would also accept the address with its query
        // still attached.
        EXPECT_FALSE(errors[0].text.contains("secret")) << "the session token stays off the screen";
    }
}

TEST(OpenLinkTest, SignInLinksOpenTheSiteAsItIsWhenClicked)
{
    QString site = "https://old.test";
    SitePage page(&site);
    // Changed after the page has been given its arguments, so an address kept from construction
    // would still name old.test and fail the check below.
    site = "https://new.test";
    TestKit::NoOpener noOpener;
    MessageBoxSink sink;
    page.findChild<QToolButton*>("btnRegister")->click();
    ASSERT_EQ(sink.Shown(Kind::Error).size(), 1);
    EXPECT_TRUE(sink.Shown(Kind::Error)[0].text.contains("https://new.test/register"))
        << sink.Shown(Kind::Error)[0].text.toStdString();
}

TEST(TransportFailureTest, CommonFailuresReadAsSentences)
{
    const QString connect = "无法连接服务器，请检查网络连接后重试。";
    // The HTTP 502 row has "timeout" and "ssl" in its address, yet must read as a server error:
    // words in the address may not decide the sentence. HTTP 404 has its own text. Chinese text
    // without a known failure comes back unchanged, while the unknown English "something odd"
    // becomes the general network sentence.
    const struct {
        const char* raw;
        QString sentence;
    } cases[] = {
        {"failed to connect to all addresses; last error: UNKNOWN: ipv4:127.0.0.1:4321: Connection refused", connect},
        {"网络请求失败: Failed to connect to 127.0.0.1 port 4321 after 0 ms: Couldn't connect to server "
         "(http://127.0.0.1:4321/api/wechat/qrcode)",
         connect},
        {"Deadline Exceeded", "连接服务器超时，请检查网络后重试。"},
        {"请求超时: Operation timed out after 5000 milliseconds with 0 bytes received",
         "连接服务器超时，请检查网络后重试。"},
        {"网络请求失败: SSL certificate problem: self-signed certificate",
         "服务器证书校验失败，请检查系统时间和网络环境后重试。"},
        {"DNS resolution failed for service: nowhere.invalid:443", "无法解析服务器地址，请检查网络连接。"},
        {"服务器返回错误 HTTP 404 (http://127.0.0.1:4321/api/wechat/qrcode)",
         "服务器上找不到该服务（HTTP 404），请稍后重试或联系客服。"},
        {"服务器返回错误 HTTP 502 (https://timeout.test/ssl)", "服务器返回错误（HTTP 502），请稍后重试。"},
        {"Socket closed", "与服务器的连接中断，请稍后重试。"},
        {"未连接服务器", "未连接服务器"},
        {"网络请求失败: 下载内容与存储服务记录的 MD5 不符", "网络请求失败: 下载内容与存储服务记录的 MD5 不符"},
        {"something odd", "网络异常，请稍后重试。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransportFailureText(QString::fromUtf8(c.raw)), c.sentence) << c.raw;
}

TEST(TransportFailureTest, OnlyTheTextAfterThePrefixIsReplaced)
{
    const QString prefix = QString::fromUtf8(kServiceRequestFailed);
    // The prefix sits in the middle of the text. Everything up to its end is kept, and "Deadline
    // Exceeded" after it turns into the timeout sentence.
    EXPECT_EQ(ReadableFailure("获取渲染配置失败, 请求服务器失败: Deadline Exceeded", prefix, "test"),
              "获取渲染配置失败, 请求服务器失败: 连接服务器超时，请检查网络后重试。");
    // Without the prefix nothing is translated, not even English text that TransportFailureText
    // would replace by its general sentence.
    EXPECT_EQ(ReadableFailure("用户名或密码错误", prefix, "test"), "用户名或密码错误");
    EXPECT_EQ(ReadableFailure("Bad password", prefix, "test"), "Bad password") << "the service's own text stays";
}

} // namespace
