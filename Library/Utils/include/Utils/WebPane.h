#pragma once

#include "Utils/UtilsExport.h"

class QWebEngineView;

// What Utils itself asks of a web frame (WebFrame, in the web library that
// Utils loads at run time and never links). A call on a WebFrame would name
// the type information of WebFrame, which only the web library holds; a call
// through this type names its own, which every library that includes this
// header carries (it has no member defined out of line) and the loader makes
// one, as the class is exported.
class UTILS_EXPORT WebPane {
public:
    virtual QWebEngineView* View() const = 0;

protected:
    // Never deleted through this type: the frame is a widget, owned by its parent.
    ~WebPane() = default;
};
