#pragma once

#include <QTranslator>

namespace UiLanguage {

// Chinese texts of the web view's context menu, for where Qt ships no
// catalogue of the web engine in Chinese: the menu's own context only.
class WebMenuTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace UiLanguage
