#pragma once

#include "core/base/IPtr.h"
#include "core/memory/Buffer.h"
#include "core/streaming/IBStream.h"

#include <cstdint>

// A small XML text writer over a byte stream: declaration, start tags with typed attribute values,
// end tags, comments, text and numbers, indented by the number of open elements (a tab, or three
// spaces, per level) with CR LF line ends. Nothing is checked: the caller writes a well-formed
// document. Results of the stream's writes are not looked at.
//
// Single-line mode (setSingleLine) writes no line ends and no indentation before end tags, so that
// an element's text stays on its start tag's line; writeEndTag can end it. One thread at a time.
class XmlStreamWriter {
public:
    // The stream is held with a reference.
    explicit XmlStreamWriter(IBStream* stream);
    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

    void setSingleLine(bool on) { m_singleLine = on; }
    void setIndentWithSpaces(bool on) { m_indentWithSpaces = on; }
    [[nodiscard]] std::int32_t getDepth() const { return m_depth; }

    // utf8: the byte order mark and `<?xml version="1.0" encoding="utf-8"?>`; else
    // `<?xml version="1.0"?>`.
    void writeHeader(bool utf8);
    // "<name/>", or "<name>" opening an element, on a line of its own.
    void writeElement(const char* name, bool isEmpty);

    // A start tag with attributes: beginStartTag, addAttribute for each, endStartTag.
    void beginStartTag(const char* name);
    // 8-bit values escaped for markup and entities; UTF-16 values as escaped UTF-8.
    void addAttribute(const char* name, const char* value);
    void addAttribute(const char* name, const char16_t* value);
    void addAttribute(const char* name, std::int32_t value);
    void addAttribute(const char* name, std::int64_t value);
    void addAttribute(const char* name, std::uint64_t value);
    void addAttribute(const char* name, double value);
    void endStartTag(bool isEmpty);

    // The composed line, indented by indent levels, then a line end.
    void flushLine(std::int32_t indent);
    // leaveSingleLine: in single-line mode, the mode ends and the line is ended.
    void writeEndTag(const char* name, bool leaveSingleLine);
    void writeLineEnd();
    // "<!-- text -->" without indentation; the text is not escaped (UTF-16 as UTF-8).
    void writeComment(const char* text);
    void writeComment(const char16_t* text);
    // Appends to the line being composed, as UTF-8, escaped when asked.
    void appendText(const char16_t* text, bool escape);
    // Escaped text written at once: UTF-16 as UTF-8; 8-bit bytes as they are.
    void writeText(const char16_t* text);
    void writeText(const char* text);
    void writeNumber(std::int64_t value);
    void writeNumber(double value);

private:
    void appendAttributeStart(const char* name);
    void appendAttributeEnd();
    void appendBytes(const char* text);
    void writeIndent(std::int32_t levels);
    void writeBytes(const void* bytes, std::uint32_t count);
    void writeBuffer(const Buffer& buffer);
    void writeUnlessSingleLine();

    IPtr<IBStream> m_stream;
    std::int32_t m_depth = 0;
    Buffer m_line;
    bool m_singleLine = false;
    bool m_indentWithSpaces = false;
};
