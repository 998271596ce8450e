#include "WgtVendrelCompleted.h"

WgtVendrelCompleted::SceneNameLabel::SceneNameLabel()
{
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WgtVendrelCompleted::SceneNameLabel::SetData(const Row& row)
{
    if (!row || (!row->isGroup && row->inExpandedGroup)) {
        setPlainText(QString());
        return;
    }
    // Remark and scene name are the customer's: never markup.
    const QString remark = row->GetRemark();
    const QString scene = row->GetSceneName();
    if (remark.isEmpty()) {
        setPlainText("\n" + scene);
        return;
    }
    setHtml(QString("<span style='color: #1FAF67;'>[%1]</span><br>").arg(remark.toHtmlEscaped()) +
            scene.toHtmlEscaped());
}
