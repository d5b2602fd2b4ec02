#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IBStream;
class IXmlParserHandler;
class String;

// The XML tokenizer as components reach it. The class registry creates a new parser by this ID or
// by IXmlParser2's.
class IXmlParser : public FUnknown {
public:
    static constexpr FUID iid { 0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC };

    // Results of open.
    static constexpr std::int32_t kOpened = 0;
    static constexpr std::int32_t kHandlerAlreadySet = 1;
    static constexpr std::int32_t kNotAStream = 2;
    // Result of parse, stop and the like without a handler.
    static constexpr std::int32_t kNoHandler = 5;

    // Sets the handler (borrowed) unless one is set (kHandlerAlreadySet), then reads from the
    // stream, held with a reference, when it is one of this system's streams (else kNotAStream).
    [[nodiscard]] virtual std::int32_t open(IBStream* stream, IXmlParserHandler* handler) = 0;
    // 0 when the document was read, 1 when it failed or was stopped, kNoHandler.
    [[nodiscard]] virtual std::int32_t parse(void* userData) = 0;
    // From a handler callback: the running parse ends with 1 (mode 1 as refused, others as
    // malformed). 0, or kNoHandler.
    [[nodiscard]] virtual std::int32_t stop(std::int32_t mode) = 0;
    // The innermost open element's name, or empty; always 0.
    virtual std::int32_t getCurrentElement(String& name) = 0;

protected:
    ~IXmlParser() = default;
};
