#pragma once

#include "attributes/xml/IXmlWriter.h"

#include "core/base/IPtr.h"
#include "core/memory/Buffer.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <string>
#include <vector>

class FStream;

// Writes indented XML to a stream one line at a time: each line is one tab per open element, its
// bytes, CR and LF, written with one stream write. Bytes are written as given: no declaration,
// no change of encoding. End tags are checked against the open elements.
//
// What the system's tokenizer could not read back is refused rather than written: a start tag
// whose element name is empty, holds white space, "<", "/" or ">" or does not fit a token; an
// attribute name that is empty, holds white space or "=", or reaches the reader's name limit; a
// written value that reaches the reader's value limit or, unescaped, holds a double quote; an
// element deeper than the reader's depth limit.
//
// The two escaping operations are shared by every XML producer of the system. One thread at a time.
class FXmlWriter : public CmObject, public IXmlWriter {
    DECLARE_CMOBJECT_CLASS(FXmlWriter, CmObject, "FXmlWriter")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    // Option bits.
    // Attributes whose value is empty are left out.
    static constexpr std::int32_t kOmitEmptyValues = 0x01;
    // Attribute values are written with EscapeMode::Entities.
    static constexpr std::int32_t kEscapeValues = 0x02;

    enum class EscapeMode {
        // Named references for the writable entity rows ("&quot;" "&amp;" "&lt;" "&gt;" "&dollar;"
        // "&circ;" "&grave;" "&nl;" "&cr;" "&nbsp;" for 0xFF), "&#x%x;" for the other bytes of 0x80
        // and more: what the tokenizer reads back byte for byte with its Mac OS Roman column.
        Entities = 0,
        // Only "&", "<", ">" and the double quote; everything else, UTF-8 included, as it is.
        Markup = 1,
    };

    // The stream (may be null: every write then fails) is held with a reference.
    explicit FXmlWriter(FStream* stream = nullptr, std::int32_t options = 0);

    // IXmlWriter, then CmObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // A writer over the same stream with the same open elements, options and line.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    [[nodiscard]] std::int32_t getOptions() const { return m_options; }
    // The number of open elements, which is the indentation of the next line.
    [[nodiscard]] std::int32_t getDepth() const { return static_cast<std::int32_t>(m_elements.size()); }

    // --- IXmlWriter.
    std::int32_t setStream(FUnknown* object) override;
    [[nodiscard]] std::int32_t startElement(const char* name, std::int32_t count, const char* const* names,
        const char* const* values, std::int32_t isEmpty) override;
    [[nodiscard]] std::int32_t endElement(const char* name) override;
    std::int32_t writeText(const char* text, std::int32_t enable) override;

    // indent tabs, the text, CR, LF. An empty or null text writes nothing and answers true; false
    // when the stream did not take the whole line.
    [[nodiscard]] virtual bool writeLine(const char* text, std::int32_t indent);
    // "<!-- text -->" at the current depth, the text trimmed of white space at both ends; nothing
    // for a text that is then empty. Always true.
    bool writeComment(const char* text);

    // Appends the 8-bit text escaped; runs of plain bytes are copied in one piece. False for a
    // null text or when the buffer cannot grow.
    [[nodiscard]] static bool appendEscaped(Buffer& buffer, const char* text, EscapeMode mode);
    // Appends the UTF-16 text with "&", "<", ">" and the double quote escaped, as UTF-8. False for
    // a null text or a failed conversion.
    [[nodiscard]] static bool appendEscapedUtf8(Buffer& buffer, const char16_t* text);

private:
    FXmlWriter(const FXmlWriter& other);

    // The start tag's line in m_line; false when it would not read back.
    [[nodiscard]] bool composeStartTag(
        const char* name, std::int32_t count, const char* const* names, const char* const* values, bool isEmpty);
    [[nodiscard]] bool writeComposedLine(std::int32_t indent);

    IPtr<FStream> m_stream;
    std::vector<std::string> m_elements;
    std::int32_t m_options;
    Buffer m_line;
};
