// A transfer card shows the file's name as it is, also when it looks like
// markup.
#include <gtest/gtest.h>

#include <QLabel>

#include "Utils/S3TransferCard.h"

namespace {

TEST(S3TransferCardName, ANameThatLooksLikeMarkupShowsAsItIs)
{
    for (const QString& name : {QString("a<b>.txt"), QString("<i>report</i>.pdf"), QString("x&amp;y.png")}) {
        SCOPED_TRACE(name.toStdString());
        S3TransferCard card(name);
        auto* title = card.findChild<QLabel*>("labTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(card.Title(), name);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        // Shown as markup, the name would lose its tags and be narrower.
        EXPECT_GE(title->sizeHint().width(), title->fontMetrics().horizontalAdvance(name));
        card.SetFailed("打开文件失败: " + name);
        auto* message = card.findChild<QLabel*>("labMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
    }
}

} // namespace
