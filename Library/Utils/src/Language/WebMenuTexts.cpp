/*
 * Answers Qt's translation look-ups for the web view's context menu from a built-in table instead
 * of a .qm file. Qt calls translate with a context and an English source text. A match in the
 * menu's context yields the Chinese text; anything else yields a null string, on which Qt goes on
 * to the next translator and in the end to the source text.
 */
#include "Language/WebMenuTexts.h"

#include <QHash>

#include <cstring>

namespace UiLanguage {
namespace {

// The web engine names its menu entries in this context.
constexpr const char* kMenuContext = "RenderViewContextMenuQt";

// Built at the first look-up and shared by later ones. Keys are compared byte for byte: "Select
// all" is found, "Select All" is not.
const QHash<QByteArray, QString>& Texts()
{
    static const QHash<QByteArray, QString> texts = {
        {"Back", QStringLiteral("后退")},
        {"Forward", QStringLiteral("前进")},
        {"Reload", QStringLiteral("重新加载")},
        {"Cut", QStringLiteral("剪切")},
        {"Copy", QStringLiteral("复制")},
        {"Paste", QStringLiteral("粘贴")},
        {"Undo", QStringLiteral("撤消")},
        {"Redo", QStringLiteral("重做")},
        {"Select all", QStringLiteral("全选")},
        {"Paste and match style", QStringLiteral("粘贴并匹配样式")},
        {"Open link in new window", QStringLiteral("在新窗口中打开链接")},
        {"Open link in new tab", QStringLiteral("在新标签页中打开链接")},
        {"Copy link address", QStringLiteral("复制链接地址")},
        {"Save link", QStringLiteral("链接另存为")},
        {"Copy image", QStringLiteral("复制图片")},
        {"Copy image address", QStringLiteral("复制图片地址")},
        {"Save image", QStringLiteral("图片另存为")},
        {"Copy media address", QStringLiteral("复制媒体地址")},
        {"Show controls", QStringLiteral("显示控件")},
        {"Loop", QStringLiteral("循环播放")},
        {"Save media", QStringLiteral("媒体另存为")},
        {"Inspect", QStringLiteral("检查")},
        {"Exit full screen", QStringLiteral("退出全屏")},
        {"Save page", QStringLiteral("网页另存为")},
        {"View page source", QStringLiteral("查看网页源代码")},
    };
    return texts;
}

} // namespace

QString WebMenuTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    // Without the context test, a "Copy" or "Back" from another part of the program would take the
    // menu's wording.
    if (!context || !sourceText || std::strcmp(context, kMenuContext) != 0)
        return QString();
    return Texts().value(QByteArray(sourceText));
}

} // namespace UiLanguage
