/*
 * Turns calls for tags, attributes, text and comments into indented XML bytes on a stream. A start
 * tag is composed piece by piece in m_line and goes out through flushLine, while end tags,
 * comments, text and numbers bypass m_line and are written at once. Text added with appendText
 * therefore has to be flushed before the next beginStartTag, which empties the line. The depth
 * rises with an opening start tag and falls with an end tag, and both take their indentation from
 * it.
 */
#include "attributes/xml/XmlStreamWriter.h"

#include "attributes/xml/FXmlWriter.h"
#include "core/text/String.h"

#include <cstring>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kUtf8Declaration[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr char kPlainDeclaration[] = "<?xml version=\"1.0\"?>";

String formatted(const char* format, auto value)
{
    String text;
    text.format(format, value);
    return text;
}

// A failed append only shortens what is written; this writer reports nothing.
void append(Buffer& buffer, const char* text)
{
    static_cast<void>(buffer.put(text));
}

} // namespace

XmlStreamWriter::XmlStreamWriter(IBStream* stream)
    : m_stream(stream)
{ }

void XmlStreamWriter::writeHeader(bool utf8)
{
    const char* declaration = utf8 ? kUtf8Declaration : kPlainDeclaration;
    writeBytes(declaration, static_cast<std::uint32_t>(std::strlen(declaration)));
    writeUnlessSingleLine();
}

void XmlStreamWriter::writeElement(const char* name, bool isEmpty)
{
    beginStartTag(name);
    endStartTag(isEmpty);
}

void XmlStreamWriter::beginStartTag(const char* name)
{
    static_cast<void>(m_line.setFillSize(0)); // shrinking cannot fail
    append(m_line, "<");
    appendBytes(name);
}

void XmlStreamWriter::addAttribute(const char* name, const char* value)
{
    appendAttributeStart(name);
    static_cast<void>(FXmlWriter::appendEscaped(m_line, value ? value : "", FXmlWriter::EscapeMode::Entities));
    appendAttributeEnd();
}

void XmlStreamWriter::addAttribute(const char* name, const char16_t* value)
{
    appendAttributeStart(name);
    static_cast<void>(FXmlWriter::appendEscapedUtf8(m_line, value ? value : u""));
    appendAttributeEnd();
}

void XmlStreamWriter::addAttribute(const char* name, std::int32_t value)
{
    // The cast selects the 64-bit overload; without it this function would call itself endlessly.
    addAttribute(name, static_cast<std::int64_t>(value));
}

void XmlStreamWriter::addAttribute(const char* name, std::int64_t value)
{
    appendAttributeStart(name);
    append(m_line, formatted("%lld", static_cast<long long>(value)).text8());
    appendAttributeEnd();
}

void XmlStreamWriter::addAttribute(const char* name, std::uint64_t value)
{
    appendAttributeStart(name);
    append(m_line, formatted("%llu", static_cast<unsigned long long>(value)).text8());
    appendAttributeEnd();
}

void XmlStreamWriter::addAttribute(const char* name, double value)
{
    appendAttributeStart(name);
    // Up to 50 significant digits, more than the 17 a double needs to be read back exactly; 0.5
    // stays "0.5" because %g drops trailing zeros.
    append(m_line, formatted("%.50g", value).text8());
    appendAttributeEnd();
}

void XmlStreamWriter::endStartTag(bool isEmpty)
{
    append(m_line, isEmpty ? "/>" : ">");
    // Taken before the depth changes, so that the tag stands at its parent's level: at depth 2 an
    // opening tag is indented by 2 and leaves depth 3, an empty one leaves depth 2.
    const std::int32_t indent = m_depth;
    if (!isEmpty)
        ++m_depth;
    flushLine(indent);
}

// Also ends a line composed with appendText alone. The indentation is written in single-line mode
// too; that mode suppresses just the line end.
void XmlStreamWriter::flushLine(std::int32_t indent)
{
    writeIndent(indent);
    writeBuffer(m_line);
    writeUnlessSingleLine();
    static_cast<void>(m_line.setFillSize(0)); // shrinking cannot fail
}

void XmlStreamWriter::writeEndTag(const char* name, bool leaveSingleLine)
{
    // Lowered first, so that the end tag lines up with its start tag: from depth 3 both are
    // indented by 2.
    --m_depth;
    if (!m_singleLine)
        writeIndent(m_depth);
    Buffer tag;
    append(tag, "</");
    append(tag, name ? name : "");
    append(tag, ">");
    writeBuffer(tag);
    // With single-line mode set before the start tag, writeElement("a", false), writeText("x") and
    // writeEndTag("a", true) at depth 0 give "<a>x</a>" and one line end. The return matters: with
    // the mode now off, writeUnlessSingleLine would add a second one.
    if (m_singleLine && leaveSingleLine) {
        m_singleLine = false;
        writeLineEnd();
        return;
    }
    writeUnlessSingleLine();
}

void XmlStreamWriter::writeLineEnd()
{
    writeBytes(kLineEnd, 2);
}

void XmlStreamWriter::writeComment(const char* text)
{
    Buffer comment;
    append(comment, "<!-- ");
    append(comment, text ? text : "");
    append(comment, " -->");
    writeBuffer(comment);
    writeUnlessSingleLine();
}

void XmlStreamWriter::writeComment(const char16_t* text)
{
    String utf8(text ? text : u"");
    // A text that cannot be converted still yields a comment, with nothing between its markers.
    if (!utf8.convertTo8Bit(CodePage::UTF8))
        utf8.assign("");
    writeComment(utf8.text8());
}

void XmlStreamWriter::appendText(const char16_t* text, bool escape)
{
    if (!text)
        return;
    if (escape) {
        static_cast<void>(FXmlWriter::appendEscapedUtf8(m_line, text));
        return;
    }
    String utf8(text);
    if (utf8.convertTo8Bit(CodePage::UTF8))
        append(m_line, utf8.text8());
}

void XmlStreamWriter::writeText(const char16_t* text)
{
    Buffer escaped;
    // Escaping into a local buffer means that a failed conversion writes nothing instead of a part
    // of the text.
    if (text && FXmlWriter::appendEscapedUtf8(escaped, text))
        writeBuffer(escaped);
}

void XmlStreamWriter::writeText(const char* text)
{
    Buffer escaped;
    if (text && FXmlWriter::appendEscaped(escaped, text, FXmlWriter::EscapeMode::Markup))
        writeBuffer(escaped);
}

void XmlStreamWriter::writeNumber(std::int64_t value)
{
    String text = formatted("%lld", static_cast<long long>(value));
    writeBytes(text.text8(), static_cast<std::uint32_t>(text.length()));
}

void XmlStreamWriter::writeNumber(double value)
{
    String text = formatted("%.50g", value);
    writeBytes(text.text8(), static_cast<std::uint32_t>(text.length()));
}

void XmlStreamWriter::appendAttributeStart(const char* name)
{
    append(m_line, " ");
    appendBytes(name);
    append(m_line, "=\"");
}

void XmlStreamWriter::appendAttributeEnd()
{
    append(m_line, "\"");
}

void XmlStreamWriter::appendBytes(const char* text)
{
    append(m_line, text ? text : "");
}

void XmlStreamWriter::writeIndent(std::int32_t levels)
{
    // A depth below zero, after more end tags than start tags, gives no indentation.
    for (std::int32_t level = 0; level < levels; ++level) {
        if (m_indentWithSpaces)
            writeBytes("   ", 3);
        else
            writeBytes("\t", 1);
    }
}

void XmlStreamWriter::writeBytes(const void* bytes, std::uint32_t count)
{
    // Every byte of output passes here, so a writer without a stream still composes lines and
    // counts depth but writes nothing.
    if (!m_stream || count == 0)
        return;
    std::int32_t written = 0;
    static_cast<void>(m_stream->write(bytes, static_cast<std::int32_t>(count), &written)); // unchecked by design
}

void XmlStreamWriter::writeBuffer(const Buffer& buffer)
{
    writeBytes(buffer.data(), buffer.fillSize());
}

void XmlStreamWriter::writeUnlessSingleLine()
{
    if (!m_singleLine)
        writeLineEnd();
}
