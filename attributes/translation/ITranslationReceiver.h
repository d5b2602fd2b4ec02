#pragma once

#include <cstdint>

// Where the translation file readers put what they read: the table of languages and, for each
// English key, its translations. Every text is borrowed for the call only.
class ITranslationReceiver {
public:
    // Answers of addTranslation.
    static constexpr std::int32_t kStored = 0;
    static constexpr std::int32_t kIgnored = 1;
    // Ends the parse as a failure.
    static constexpr std::int32_t kStopParse = 4;

    // code: the language's code (8-bit, such as "de"); name: its name. Answers kStored.
    virtual std::int32_t addLanguage(const char* code, const char16_t* name) = 0;
    virtual std::int32_t addTranslation(const char16_t* key, const char* code, const char16_t* text) = 0;

protected:
    ~ITranslationReceiver() = default;
};
