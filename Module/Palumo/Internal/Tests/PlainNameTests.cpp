// Names the customer or the service gave show on the cards as they are, also
// when they look like markup.
#include <QLabel>

#include "Image/WgtPalumoImageCard.h"
#include "Node/WgtPalumoNodeCard.h"
#include "PagesTestKit.h"

namespace PalumoTest {
namespace {

class PlainNames : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        SignIn();
    }
    // Shown as markup, the name would lose its tags (and be narrower than its text).
    static void ExpectShownAsItIs(QLabel* label, const QString& name)
    {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), name);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(name));
    }
};

TEST_F(PlainNames, NodeAndImageCardsShowMarkupLikeNamesAsText)
{
    for (const QString& name : {QString("<b>x</b>"), QString("<i>渲染机</i>"), QString("a&lt;b")}) {
        SCOPED_TRACE(name.toStdString());
        pb::TaskInfo node = NodeAt("task-1", 0);
        node.set_title(name.toStdString());
        node.set_nodetypetitle(name.toStdString());
        WgtPalumoNodeCard nodeCard(nullptr);
        nodeCard.SetTask(std::make_shared<pb::TaskInfo>(node));
        ExpectShownAsItIs(nodeCard.findChild<QLabel*>("labTitle"), name);
        ExpectShownAsItIs(nodeCard.findChild<QLabel*>("labNodeType"), name);

        pb::ImageInfo image;
        image.set_imageid("img-1");
        image.set_title(name.toStdString());
        WgtPalumoImageCard imageCard(nullptr);
        imageCard.SetImage(image);
        ExpectShownAsItIs(imageCard.findChild<QLabel*>("labTitle"), name);
    }
}

} // namespace
} // namespace PalumoTest
