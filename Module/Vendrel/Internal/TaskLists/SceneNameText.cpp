/*
 * Shows one or two lines of text, cut to the cell's width and centred in its height. New texts,
 * new leading blanks, a resize and being shown each run Lay, which rebuilds the document from the
 * stored full texts and then calls Place for the margins. Place has to come last, since it
 * measures the finished document.
 */
#include "SceneNameText.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QtMath>

SceneNameText::SceneNameText()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SceneNameText::SetTexts(const QString& newRemark, const QString& newScene)
{
    remark = newRemark;
    scene = newScene;
    Lay();
}

void SceneNameText::SetLeadingBlanks(int count)
{
    leadingBlanks = count;
    Lay();
}

void SceneNameText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    Lay();
}

void SceneNameText::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    Lay();
}

void SceneNameText::Lay()
{
    // Until the cell is shown at its width, the whole texts.
    const int room = isVisible() ? viewport()->width() - 2 * qCeil(document()->documentMargin()) : 0;
    const QFontMetrics metrics(font());
    const auto fit = [&](const QString& text, int spare) {
        return room > 0 ? metrics.elidedText(text, Qt::ElideRight, room - spare) : text;
    };
    const QString brackets = QStringLiteral("[]");
    // The brackets are added after the cut, so their width is spared: with 100 px of room and 8 px
    // of brackets the remark gets 92 px.
    const QString shownRemark = fit(remark, metrics.horizontalAdvance(brackets));
    const QString shownScene = fit(scene, 0);
    const bool cut = shownRemark != remark || shownScene != scene;
    setToolTip(!cut ? QString() : remark.isEmpty() ? scene : QStringLiteral("[%1]\n%2").arg(remark, scene));

    // Remark and scene name are the customer's: never markup.
    if (remark.isEmpty())
        setPlainText(scene.isEmpty() ? QString() : "\n" + shownScene);
    else
        setHtml(QStringLiteral("<span style='color: #1FAF67;'>[%1]</span><br>").arg(shownRemark.toHtmlEscaped()) +
                shownScene.toHtmlEscaped());
    Place();
}

void SceneNameText::Place()
{
    if (remark.isEmpty() && !scene.isEmpty()) {
        // The blank line above the name takes no height: one line, centred.
        QTextBlockFormat collapsed;
        collapsed.setLineHeight(0, QTextBlockFormat::FixedHeight);
        QTextCursor(document()->firstBlock()).setBlockFormat(collapsed);
    }
    const int left = fontMetrics().horizontalAdvance(QString(leadingBlanks, QLatin1Char(' ')));
    // A 40 px cell with a 24 px document has 16 px free, so 8 px go above; a document taller than
    // the cell starts at the top.
    const int free = contentsRect().height() - qCeil(document()->size().height());
    setViewportMargins(left, qMax(0, free / 2), 0, 0);
}
