#pragma once

#include "attributes/translation/ITranslationReceiver.h"
#include "core/text/String.h"

#include <string>
#include <vector>

namespace TestSupport {

// Records what a translation reader reports, as UTF-8 lines: "code=name" for a language,
// "code|key|text" for a translation. Answers kStopParse for the key in stopAtKey.
class RecordingReceiver : public ITranslationReceiver {
public:
    std::vector<std::string> languages;
    std::vector<std::string> translations;
    std::string stopAtKey;

    std::int32_t addLanguage(const char* code, const char16_t* name) override
    {
        languages.push_back(std::string(code) + "=" + utf8(name));
        return kStored;
    }
    std::int32_t addTranslation(const char16_t* key, const char* code, const char16_t* text) override
    {
        translations.push_back(std::string(code) + "|" + utf8(key) + "|" + utf8(text));
        return utf8(key) == stopAtKey ? kStopParse : kStored;
    }

    static std::string utf8(const char16_t* text)
    {
        String converted(text);
        return converted.convertTo8Bit(CodePage::UTF8) ? std::string(converted.text8()) : std::string("?");
    }
};

} // namespace TestSupport
