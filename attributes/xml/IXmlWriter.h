#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The XML writer as components reach it: indented lines of start tags, end tags and text. The
// class registry creates a new writer (escaping attribute values) by this ID.
class IXmlWriter : public FUnknown {
public:
    static constexpr FUID iid { 0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7 };

    // Writes to the object when it is one of this system's streams (held with a reference), else
    // to nothing. Always 0.
    virtual std::int32_t setStream(FUnknown* object) = 0;
    // names and values: count 8-bit attribute names and values. 0 when the line was written, 1
    // when it was not (see FXmlWriter for what is refused).
    [[nodiscard]] virtual std::int32_t startElement(
        const char* name, std::int32_t count, const char* const* names, const char* const* values, std::int32_t isEmpty)
        = 0;
    // 1 when the name is not the innermost open element's (nothing written) or the write failed.
    [[nodiscard]] virtual std::int32_t endElement(const char* name) = 0;
    // Each LF-separated line of the text at the current depth, as it is; enable 0 writes nothing
    // and answers 1, otherwise 0.
    virtual std::int32_t writeText(const char* text, std::int32_t enable) = 0;

protected:
    ~IXmlWriter() = default;
};
