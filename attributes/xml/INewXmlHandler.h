#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class INewXmlParser;

// What the expat-based parser (INewXmlParser) tells a handler while it reads a document. Every text
// is UTF-8 and borrowed for the call only. The parser holds the handler with a reference.
class INewXmlHandler : public FUnknown {
public:
    static constexpr FUID iid { 0x8BC2E9B8, 0x99104B12, 0xAB3540EA, 0x0F9DD7E1 };

    // attributes: a null-terminated array of alternating names and values.
    virtual void startElement(INewXmlParser* parser, const char* name, const char** attributes) = 0;
    virtual void endElement(INewXmlParser* parser, const char* name) = 0;
    // A piece of text, not zero-terminated; one run of text may come in several pieces.
    virtual void characterData(INewXmlParser* parser, const char* text, std::int32_t length) = 0;
    virtual void comment(INewXmlParser* parser, const char* text) = 0;

protected:
    ~INewXmlHandler() = default;
};
