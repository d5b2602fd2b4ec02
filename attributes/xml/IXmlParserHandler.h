#pragma once

#include <cstdint>

class IXmlParser2;

// What a component gives an XML parser (IXmlParser2::open) to be told of the document. Not
// reference counted: the caller keeps it alive while the parser may call it. Every text is
// borrowed for the call only; values have their references replaced.
class IXmlParserHandler {
public:
    // names and values: count attribute names and values in document order. isEmpty is 1 for a
    // tag closed with "/>". False fails the parse.
    [[nodiscard]] virtual bool startElement(IXmlParser2* parser, const char* name, std::int32_t count,
        const char* const* names, const char* const* values, std::int32_t isEmpty, void* userData)
        = 0;
    [[nodiscard]] virtual bool endElement(IXmlParser2* parser, const char* name, void* userData) = 0;
    // A piece of a run of text; a call of length 0 ends the run.
    virtual void text(IXmlParser2* parser, const char* text, std::int32_t length, void* userData) = 0;

protected:
    ~IXmlParserHandler() = default;
};
