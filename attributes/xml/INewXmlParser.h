#pragma once

#include "core/base/FUnknown.h"

class IBStream;
class INewXmlHandler;
class IStringResult;

// The expat-based XML reader as components reach it; the class registry makes a new parser by
// this ID. It reads a byte stream in 32 KiB blocks and stops at the end of the document element,
// leaving the stream on the first byte after it. External entities are never loaded and entity
// expansion is bounded by the library's amplification limits.
class INewXmlParser : public FUnknown {
public:
    static constexpr FUID iid { 0xF36C8ED3, 0x96534BCC, 0xB627E1B8, 0x4951078F };

    // Releases the current handler and keeps this one with a reference (null allowed).
    virtual void setHandler(INewXmlHandler* handler) = 0;
    // Reads the stream until the document ends (true), the handler suspends the parser (true) or
    // an error (false; getErrorText describes it).
    [[nodiscard]] virtual bool parse(IBStream* stream) = 0;
    // From a handler callback: ends the parse with the error "parsing aborted".
    virtual void stop() = 0;
    // From a handler callback: the parse returns true and may be continued with resume.
    virtual bool suspend() = 0;
    // Continues a suspended parse over the same stream; false when it was not suspended or fails.
    [[nodiscard]] virtual bool resume(IBStream* stream) = 0;
    // Makes the parser ready for a new document in the encoding (null: from the document).
    virtual bool reset(const char* encoding) = 0;
    // False while a parse runs or is suspended.
    [[nodiscard]] virtual bool setEncoding(const char* encoding) = 0;
    // "Xml Error: %s \r\nLine: %lld" for the last error; false, result untouched, when there is none.
    [[nodiscard]] virtual bool getErrorText(IStringResult& result) = 0;

protected:
    ~INewXmlParser() = default;
};
