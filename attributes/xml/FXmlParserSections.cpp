// Text runs and the sections the tokenizer reads byte by byte: comments, CDATA sections and the
// document type declaration.

#include "attributes/xml/FXmlParser.h"

namespace {

constexpr int kEnd = Attributes::detail::XmlByteReader::kEnd;

bool isEndOfInput(int byte)
{
    return byte == kEnd || byte == 0;
}

bool isAsciiLetter(int byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// After the first chunk of a text, "<" ends it only where markup plainly begins.
bool beginsMarkup(int byte)
{
    return byte == '!' || byte == '/' || byte == '?' || byte == '_' || isAsciiLetter(byte);
}

} // namespace

void FXmlParser::endOfInputInText()
{
    // Text after the last element simply ends with the input; inside an element it is cut short.
    if (!m_elements.empty())
        m_error = Error::UnexpectedEnd;
}

void FXmlParser::deliverChunk(std::int32_t& length, void* userData)
{
    if (length > 0 && !m_passingOver) {
        m_chunk[length] = 0;
        text(m_chunk.data(), length, userData);
    }
    length = 0;
}

void FXmlParser::handleText(void* userData)
{
    if (!m_passingOver)
        text(m_token.data(), m_tokenLength, userData);
    std::int32_t length = 0;
    for (;;) {
        const int byte = m_reader.peek();
        if (isEndOfInput(byte)) {
            endOfInputInText();
            if (m_error != Error::None)
                return;
            break;
        }
        if (byte == '<' && beginsMarkup(m_reader.peek(1)))
            break;
        m_chunk[length++] = static_cast<char>(byte);
        m_reader.skip(1);
        if (length == kTokenBytes)
            deliverChunk(length, userData);
    }
    deliverChunk(length, userData);
    if (!m_passingOver)
        text(m_chunk.data(), 0, userData);
}

void FXmlParser::countLineEnd(int byte)
{
    if (byte != '\r' && byte != '\n') {
        m_previousLineByte = 0;
        return;
    }
    // CR LF and LF CR are one line end.
    if (m_previousLineByte != 0 && m_previousLineByte != byte) {
        m_previousLineByte = 0;
        return;
    }
    ++m_lineCount;
    m_previousLineByte = byte;
}

// Comments nest: each "<!--" inside needs its own "-->". The depth is a counter, so no input can
// make the tokenizer recurse or allocate.
void FXmlParser::handleComment(CommentHandling handling, void* userData)
{
    const bool deliver = handling == CommentHandling::Deliver;
    const bool nestedEndsDelivery = deliver && (m_options & kNestedCommentEndsDelivery) != 0;
    std::int64_t depth = 1;
    std::int32_t hyphens = 0;
    std::int32_t length = 0;
    m_previousLineByte = 0;
    const auto deliverCollected = [&](bool isFinal) {
        if (length > 0) {
            m_chunk[length] = 0;
            comment(m_chunk.data(), userData, isFinal);
        }
        length = 0;
    };
    for (;;) {
        const int byte = m_reader.next();
        if (isEndOfInput(byte)) {
            m_error = Error::UnexpectedEnd;
            return;
        }
        countLineEnd(byte);
        if (byte == '>' && hyphens >= 2) {
            if (--depth == 0)
                break;
            hyphens = 0;
            continue;
        }
        if (byte == '<' && m_reader.peek() == '!' && m_reader.peek(1) == '-' && m_reader.peek(2) == '-') {
            m_reader.skip(3);
            hyphens = 0;
            if (nestedEndsDelivery)
                deliverCollected(true);
            else
                ++depth;
            continue;
        }
        hyphens = byte == '-' ? hyphens + 1 : 0;
        if (deliver && byte != '<' && byte != '-') {
            m_chunk[length++] = static_cast<char>(byte);
            if (length == kTokenBytes - 2)
                deliverCollected(false);
        }
    }
    if (deliver)
        deliverCollected(true);
}

void FXmlParser::passOverCData()
{
    std::int32_t brackets = 0;
    m_previousLineByte = 0;
    for (;;) {
        const int byte = m_reader.next();
        if (isEndOfInput(byte)) {
            m_error = Error::UnexpectedEnd;
            return;
        }
        countLineEnd(byte);
        if (byte == '>' && brackets >= 2)
            return;
        brackets = byte == ']' ? brackets + 1 : 0;
    }
}

// Ends at a ">" outside double quotes and outside the internal subset in brackets.
void FXmlParser::passOverDocType()
{
    bool inQuotes = false;
    std::int64_t subsetDepth = 0;
    m_previousLineByte = 0;
    for (;;) {
        const int byte = m_reader.next();
        if (isEndOfInput(byte)) {
            m_error = Error::UnexpectedEnd;
            return;
        }
        countLineEnd(byte);
        if (byte == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && byte == '[') {
            ++subsetDepth;
        } else if (!inQuotes && byte == ']') {
            if (subsetDepth > 0)
                --subsetDepth;
        } else if (!inQuotes && byte == '>' && subsetDepth == 0) {
            return;
        }
    }
}
