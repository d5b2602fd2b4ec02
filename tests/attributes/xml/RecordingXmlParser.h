#pragma once

#include "attributes/xml/FXmlParser.h"

#include "objects/CmArray.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace TestSupport {

// Bytes outside printable ASCII as \xNN, so events compare as plain text.
inline std::string visible(const char* bytes, std::size_t count)
{
    std::string shown;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += char(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

// Writes down every call of the tokenizer as one line:
//   "<a x=1>" or "<a x=1/>"   a start tag (attribute values shown with visible())
//   "'text'"                  a piece of text; "'|" the call of length 0 that ends the run
//   "</a>"                    an end tag
//   "!text" / "!!text"        a comment piece, not final / final
class RecordingXmlParser : public FXmlParser {
public:
    using FXmlParser::FXmlParser;
    using FXmlParser::setStop;

    std::vector<std::string> events;
    std::vector<std::int32_t> textLengths;

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* /*userData*/) override
    {
        std::string event = std::string("<") + name;
        for (std::int32_t i = 0; i < attributes.count(); ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            String value(attribute->getValue());
            event += " " + std::string(attribute->getName().text8()) + "=";
            event += value.isWide() ? "(wide)" : visible(value.text8(), std::size_t(value.length()));
        }
        events.push_back(event + (isEmpty ? "/>" : ">"));
        return true;
    }
    bool endElement(const char* name, void* /*userData*/) override
    {
        events.push_back(std::string("</") + name + ">");
        return true;
    }
    void text(const char* text, std::int32_t length, void* /*userData*/) override
    {
        textLengths.push_back(length);
        events.push_back(length == 0 ? "'|" : "'" + visible(text, std::size_t(length)) + "'");
    }
    void comment(const char* text, void* /*userData*/, bool isFinal) override
    {
        events.push_back((isFinal ? "!!" : "!") + visible(text, std::strlen(text)));
    }
};

} // namespace TestSupport
