#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class FPath;
class IString;

namespace HTTP {

// Per-file decisions of the file handler, given by its owner (the web-app host).
class IFileRequestModifier : public FUnknown {
public:
    static constexpr FUID iid { 0x6F0D2C51, 0x3A8B4E07, 0x9C15D2E4, 0x71B3A608 };

    // False answers 403.
    [[nodiscard]] virtual bool isAllowed(FPath& path) = 0;
    // The Content-Type for the file (owned by the modifier), or null for the file type's own.
    [[nodiscard]] virtual const char* getMimeType(FPath& path) = 0;
    // A flag byte for the content type; the file handler does not ask it.
    [[nodiscard]] virtual std::uint8_t getTypeFlag(const char* mimeType) = 0;
    // 0 when a style sheet for folder listings was given into sheet.
    [[nodiscard]] virtual std::int32_t getStyleSheet(IString& sheet) = 0;

protected:
    ~IFileRequestModifier() = default;
};

} // namespace HTTP
