/*
 * Turns calls for elements, text and comments into indented lines of XML. Each line is composed in
 * m_line and sent by writeComposedLine, the one place that writes to the stream. The stack of open
 * element names gives the indentation and is what end tags are checked against; only startElement
 * and endElement change it. These two answer 0 for success and 1 for failure, while writeText and
 * writeComment do not pass on a failed write.
 */
#include "attributes/xml/FXmlWriter.h"

#include "attributes/xml/FXmlParser.h"
#include "files/streams/FStream.h"

#include <cstring>
#include <string_view>

const MetaClass FXmlWriter::kMetaClass("FXmlWriter", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

FUnknown* createWriterInterface()
{
    // Starts without a stream, so writes fail until setStream has supplied one.
    return static_cast<IXmlWriter*>(new FXmlWriter(nullptr, FXmlWriter::kEscapeValues));
}

// Creatable by class ID only.
const MetaClass kWriterRecord(nullptr, &createWriterInterface, IXmlWriter::iid.bytes());

bool isWhiteSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// What the tokenizer takes as one element name.
bool isReadableElementName(std::string_view name)
{
    if (name.empty() || name.size() >= std::size_t(FXmlParser::kTokenBytes))
        return false;
    for (char byte : name)
        if (isWhiteSpace(byte) || byte == '<' || byte == '/' || byte == '>')
            return false;
    // Behind "<" these two bytes would make the tokenizer read a comment, section or processing
    // instruction instead of an element.
    return name.front() != '!' && name.front() != '?';
}

bool isReadableAttributeName(std::string_view name)
{
    if (name.empty() || name.size() >= std::size_t(FXmlParser::kNameLimitBytes))
        return false;
    // The tokenizer ends an attribute's name at the first "=", so one inside the name would shift
    // the rest into the value.
    for (char byte : name)
        if (isWhiteSpace(byte) || byte == '=')
            return false;
    return true;
}

} // namespace

FXmlWriter::FXmlWriter(FStream* stream, std::int32_t options)
    : m_stream(stream)
    , m_options(options)
{ }

// The copy has its own element stack and line but shares the stream, so lines written by both end
// up in the same output.
FXmlWriter::FXmlWriter(const FXmlWriter& other)
    : m_stream(other.m_stream)
    , m_elements(other.m_elements)
    , m_options(other.m_options)
    , m_line(other.m_line)
{ }

ResultCode FXmlWriter::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IXmlWriter>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

IPtr<CmObject> FXmlWriter::clone() const
{
    return adopt<CmObject>(new FXmlWriter(*this));
}

// Open elements stay open: a stream set midway goes on at the current depth.
std::int32_t FXmlWriter::setStream(FUnknown* object)
{
    m_stream = castObject<FStream>(object);
    return 0;
}

// The tag is composed before anything changes, so a refused one leaves the stack as it was. Once
// composed, the element counts as open even if the write fails. An empty element opens nothing and
// is therefore allowed at the depth limit.
std::int32_t FXmlWriter::startElement(
    const char* name, std::int32_t count, const char* const* names, const char* const* values, std::int32_t isEmpty)
{
    const bool empty = isEmpty != 0;
    if (!empty && getDepth() >= FXmlParser::kMaxDepth)
        return 1;
    if (!composeStartTag(name, count, names, values, empty))
        return 1;
    // Taken before the push, so the tag stands at its parent's level. With two elements open it
    // gets two tabs and its children three; endElement pops first and is back at two.
    const std::int32_t depth = getDepth();
    if (!empty)
        m_elements.emplace_back(name);
    return writeComposedLine(depth) ? 0 : 1;
}

bool FXmlWriter::composeStartTag(
    const char* name, std::int32_t count, const char* const* names, const char* const* values, bool isEmpty)
{
    if (name == nullptr || !isReadableElementName(name) || count < 0 || (count > 0 && (!names || !values)))
        return false;
    m_line.clearFill();
    // Carries the first failure through the rest, so a line that could not be composed in full is
    // never written.
    bool composed = m_line.put("<") && m_line.put(name);
    for (std::int32_t i = 0; composed && i < count; ++i) {
        const char* value = values[i] ? values[i] : "";
        // A null value counts as empty here. The name of an attribute left out this way is not
        // checked.
        if ((m_options & kOmitEmptyValues) != 0 && *value == 0)
            continue;
        if (!names[i] || !isReadableAttributeName(names[i]))
            return false;
        composed = m_line.put(" ") && m_line.put(names[i]) && m_line.put("=\"");
        // The limit applies to the bytes as written, after escaping: "a&b" counts as the 7 bytes
        // of "a&amp;b", not as 3.
        const std::uint32_t valueStart = m_line.fillSize();
        if ((m_options & kEscapeValues) != 0)
            composed = composed && appendEscaped(m_line, value, EscapeMode::Entities);
        else
            composed = composed && std::strchr(value, '"') == nullptr && m_line.put(value);
        composed = composed && m_line.fillSize() - valueStart < std::uint32_t(FXmlParser::kValueLimitBytes)
            && m_line.put("\"");
    }
    return composed && m_line.put(isEmpty ? "/>" : ">");
}

// Only the innermost open element can be ended; another name answers 1 and changes nothing.
std::int32_t FXmlWriter::endElement(const char* name)
{
    if (m_elements.empty() || name == nullptr || m_elements.back() != name)
        return 1;
    m_elements.pop_back();
    m_line.clearFill();
    if (!m_line.put("</") || !m_line.put(name) || !m_line.put(">"))
        return 1;
    return writeComposedLine(getDepth()) ? 0 : 1;
}

// Each piece between line feeds becomes a line of its own at the current depth, and empty pieces
// vanish: "a", two line feeds and "b" give two lines. The text is not escaped, so markup in it is
// written as markup.
std::int32_t FXmlWriter::writeText(const char* text, std::int32_t enable)
{
    if (enable == 0)
        return 1;
    if (text == nullptr)
        return 0;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t lineEnd = rest.find('\n');
        // Copied because writeLine needs a terminated string, which a view into the middle of the
        // text is not.
        const std::string piece(rest.substr(0, lineEnd));
        static_cast<void>(writeLine(piece.c_str(), getDepth())); // write failures are not reported here
        if (lineEnd == std::string_view::npos)
            break;
        rest.remove_prefix(lineEnd + 1);
    }
    return 0;
}

bool FXmlWriter::writeLine(const char* text, std::int32_t indent)
{
    if (text == nullptr || *text == 0)
        return true;
    m_line.clearFill();
    return m_line.put(text) && writeComposedLine(indent);
}

bool FXmlWriter::writeComment(const char* text)
{
    String trimmed(text ? text : "");
    static_cast<void>(trimmed.trim(CharacterClass::WhiteSpace)); // true only tells it changed
    if (trimmed.isEmpty())
        return true;
    m_line.clearFill();
    if (m_line.put("<!-- ") && m_line.put(trimmed.text8()) && m_line.put(" -->"))
        static_cast<void>(writeComposedLine(getDepth())); // a comment's write failure is not reported
    return true;
}

// The line is built as indentation, the composed bytes, CR LF, and goes to the stream in one write.
bool FXmlWriter::writeComposedLine(std::int32_t indent)
{
    if (!m_stream)
        return false;
    const std::string tabs(std::size_t(indent > 0 ? indent : 0), '\t');
    // Makes room in front of the composed bytes for the tabs. This changes m_line, so it has to be
    // cleared and composed anew before the next call.
    if (!tabs.empty() && !m_line.shiftAt(0, static_cast<std::int32_t>(tabs.size())))
        return false;
    std::memcpy(m_line.data(), tabs.data(), tabs.size());
    if (!m_line.put("\r\n"))
        return false;
    const auto lineBytes = static_cast<std::int32_t>(m_line.fillSize());
    // A partial write counts as a failure. At depth 2, "<a>" must go out as 7 bytes: two tabs,
    // three bytes, CR and LF.
    return m_stream->writeRaw(m_line.data(), lineBytes) == lineBytes;
}
