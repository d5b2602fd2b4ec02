#pragma once

#include "attributes/xml/IXmlParser.h"

// IXmlParser with control over white space, the end of the document and the stream's position.
class IXmlParser2 : public IXmlParser {
public:
    static constexpr FUID iid { 0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312 };

    // Blanks outside tags become text instead of separators.
    virtual void setPreserveWhitespace(bool on) = 0;
    // parse returns after the end tag of the root element.
    virtual void setStopAtRootEnd() = 0;
    // Steps the stream back to just after the last byte the parser consumed; always 0.
    virtual std::int32_t syncStream() = 0;

protected:
    ~IXmlParser2() = default;
};
