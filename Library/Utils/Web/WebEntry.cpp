#include "Utils/WebFrame.h"

#include <QUrl>
#include <QWebEngineView>

// The one entry Utils resolves by name when the first web view is needed
// (Utils/WebViews.h).
extern "C" UTILS_WEB_EXPORT WebFrame* UtilsWebNewFrame(QWidget* parent, const QUrl& url)
{
    auto* frame = new WebFrame(parent);
    if (url.isValid())
        frame->View()->load(url);
    return frame;
}
