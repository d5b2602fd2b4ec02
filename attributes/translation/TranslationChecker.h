#pragma once

#include "attributes/translation/ITranslationReceiver.h"

#include "core/text/String.h"

#include <atomic>
#include <cstdint>

// Checks translation data instead of storing it: every translation must keep the printf
// placeholders of its key ("%s" in the key needs "%s" at the same place in the translation's
// order of "%" signs). The first mismatch ends the check with its line.
class TranslationChecker final : public ITranslationReceiver {
public:
    // The process's checker (a process object), its mismatch flag cleared on every request.
    [[nodiscard]] static TranslationChecker& instance();

    // True when the data parses and every translation keeps its placeholders. Otherwise message
    // becomes "printf mismatch at line %d" or the parse's error text, and line the error line
    // (counted from 0); either may be null.
    [[nodiscard]] bool check(const void* data, std::int32_t sizeBytes, String* message, std::int32_t* line);

    [[nodiscard]] bool hasMismatch() const { return m_mismatch; }

    std::int32_t addLanguage(const char* code, const char16_t* name) override;
    std::int32_t addTranslation(const char16_t* key, const char* code, const char16_t* text) override;

private:
    bool m_mismatch = false;
};
