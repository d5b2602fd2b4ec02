#pragma once

#include "attributes/translation/ITranslator.h"

#include <cstdint>

// The process-wide translator's operations for components. Texts are UTF-16; the English text is
// the key. The class registry hands out the process-wide translator by this ID; it is not
// reference counted.
class ITranslator2 : public ITranslator {
public:
    static constexpr FUID iid { 0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652 };

    // Results.
    static constexpr std::int32_t kLoaded = 0;
    static constexpr std::int32_t kFailed = 1;
    static constexpr std::int32_t kInvalidArgument = 2;
    static constexpr std::int32_t kNotImplemented = 3;
    // The buffer getLanguageCode fills: two letters and the terminator.
    static constexpr std::int32_t kLanguageCodeBytes = 3;

    // Reads a translation file's bytes (either format). resultOut, when given, is set to 0.
    virtual std::int32_t loadFromMemory(const void* data, std::int32_t sizeBytes, std::int32_t* resultOut) = 0;
    // Does nothing: kNotImplemented.
    virtual std::int32_t reserved() = 0;
    // The current language's code into a buffer of kLanguageCodeBytes; null is left alone.
    virtual std::int32_t getLanguageCode(char* buffer) = 0;
    // The translation copied into the buffer (capacity in characters, terminator included) and
    // ended with a zero; kInvalidArgument for a null text, a null buffer or capacity 0.
    virtual std::int32_t translateInto(const char16_t* source, char16_t* destination, std::int32_t capacity) = 0;
    // The translation, or the source itself; null for null. Valid while the translator lives.
    [[nodiscard]] virtual const char16_t* translate(const char16_t* source) = 0;
    // Reads a translation file kept as a classic resource. A tag loaded before answers kLoaded at
    // once.
    virtual std::int32_t loadFromResource(void* resourceFile, const char16_t* name, const char* tag) = 0;

protected:
    ~ITranslator2() = default;
};
