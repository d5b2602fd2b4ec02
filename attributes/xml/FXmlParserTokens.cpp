// Cutting the input into tokens.

#include "attributes/xml/FXmlParser.h"

namespace {

constexpr int kEnd = Attributes::detail::XmlByteReader::kEnd;

bool isBlank(int byte)
{
    return byte == ' ' || byte == '\t';
}

bool isLineEnd(int byte)
{
    return byte == '\r' || byte == '\n';
}

bool isWhiteSpace(int byte)
{
    return isBlank(byte) || isLineEnd(byte);
}

// The end of input and a zero byte both end the document.
bool isEndOfInput(int byte)
{
    return byte == kEnd || byte == 0;
}

bool endsElementName(int byte)
{
    return isWhiteSpace(byte) || byte == '/' || byte == '>';
}

bool endsProcessingName(int byte)
{
    return isWhiteSpace(byte) || byte == '?';
}

} // namespace

// False when the token is full, with the token unchanged. The zero is rewritten after each byte,
// so m_token is a valid C string at any moment and needs room for kTokenBytes + 1 bytes.
bool FXmlParser::appendToken(int byte)
{
    if (m_tokenLength >= kTokenBytes)
        return false;
    m_token[m_tokenLength++] = static_cast<char>(byte);
    m_token[m_tokenLength] = 0;
    return true;
}

// Reads one token into m_token, overwriting the one before. inTag tells whether the reader stands
// behind a start tag's name, where the same byte means something else: "/" begins "/>" there but
// is plain text outside.
FXmlParser::Token FXmlParser::nextToken(bool inTag)
{
    m_tokenLength = 0;
    m_token[0] = 0;
    const int first = m_reader.next();
    if (isEndOfInput(first))
        return Token::End;
    // Tested before the blanks, so line ends become tokens of their own, in tags too and whatever
    // kPreserveWhitespace says. Blanks kept by that option fall through to readTextToken.
    if (isLineEnd(first))
        return readLineEnd(first);
    // Inside a tag blanks always separate: an attribute cannot begin with one.
    if (isBlank(first) && (inTag || (m_options & kPreserveWhitespace) == 0))
        return readBlanks();
    if (inTag) {
        // readAttributeToken counts on this byte being in the token already.
        appendToken(first);
        switch (first) {
        case '>':
            return Token::TagEnd;
        case '/':
        case '?':
            if (m_reader.peek() != '>')
                return Token::Error;
            appendToken(m_reader.next());
            return first == '/' ? Token::EmptyTagEnd : Token::ProcessingEnd;
        default:
            return readAttributeToken(first);
        }
    }
    if (first == '<')
        return readMarkupToken();
    return readTextToken(first);
}

// A pair of different line end bytes is one line end, a repeated byte is two: CR LF CR LF counts
// two lines, and so does LF LF.
FXmlParser::Token FXmlParser::readLineEnd(int first)
{
    appendToken(first);
    const int second = m_reader.peek();
    if (isLineEnd(second) && second != first)
        appendToken(m_reader.next());
    ++m_lineCount;
    return Token::LineEnd;
}

FXmlParser::Token FXmlParser::readBlanks()
{
    // The run's bytes are never looked at: only its kind is kept.
    while (isBlank(m_reader.peek()))
        m_reader.skip(1);
    return Token::Blanks;
}

FXmlParser::Token FXmlParser::readMarkupToken()
{
    appendToken('<');
    const int second = m_reader.peek();
    if (isEndOfInput(second))
        return Token::End;
    if (second == '!') {
        // One byte after "!" settles the kind. The lengths count what follows "<": 3 for "!--", 8
        // for "![CDATA[" and for "!DOCTYPE".
        switch (m_reader.peek(1)) {
        case '-':
            return readFixedToken(Token::CommentStart, 3);
        case '[':
            return readFixedToken(Token::CDataStart, 8);
        case 'D':
        case 'd':
            return readFixedToken(Token::DocTypeStart, 8);
        default:
            return Token::Error;
        }
    }
    if (second == '?') {
        appendToken(m_reader.next());
        return readNameToken(Token::ProcessingStart, &endsProcessingName);
    }
    if (second == '/') {
        appendToken(m_reader.next());
        return readEndTagToken();
    }
    // An empty name, as in "<>" or "< a>".
    if (endsElementName(second))
        return Token::Error;
    return readNameToken(Token::StartTag, &endsElementName);
}

// The bytes after "<" are taken without being compared; a section cut short by the end of input
// fails in the step that passes over it.
FXmlParser::Token FXmlParser::readFixedToken(Token kind, std::int32_t length)
{
    for (std::int32_t i = 0; i < length; ++i) {
        const int byte = m_reader.peek();
        if (isEndOfInput(byte))
            break;
        appendToken(m_reader.next());
    }
    return kind;
}

// The byte that ends the name stays in the reader for the next call: "<a>" gives the token "<a"
// first and ">" as TagEnd after it. The leading "<" takes up one of the kTokenBytes.
FXmlParser::Token FXmlParser::readNameToken(Token kind, bool (*endsName)(int byte))
{
    for (;;) {
        const int byte = m_reader.peek();
        if (isEndOfInput(byte))
            return Token::End;
        if (endsName(byte))
            return kind;
        if (!appendToken(m_reader.next()))
            return Token::Error;
    }
}

// The token holds the whole tag, "</a>" with its ">". White space is refused, so "</a >" is an
// error although a start tag may have it there.
FXmlParser::Token FXmlParser::readEndTagToken()
{
    for (;;) {
        const int byte = m_reader.next();
        if (isEndOfInput(byte))
            return Token::End;
        if (isWhiteSpace(byte) || !appendToken(byte))
            return Token::Error;
        if (byte == '>')
            return Token::EndTag;
    }
}

// The name up to and including the first "=", whatever it holds, white space, then a quoted value.
FXmlParser::Token FXmlParser::readAttributeToken(int first)
{
    // Name, "=", white space, quotes and value all go into the one token as they stand and share
    // its limit, so a long value can fail here with Token::Error.
    int byte = first;
    while (byte != '=') {
        byte = m_reader.next();
        if (isEndOfInput(byte))
            return Token::End;
        if (!appendToken(byte))
            return Token::Error;
    }
    while (isWhiteSpace(m_reader.peek()))
        if (!appendToken(m_reader.next()))
            return Token::Error;
    const int quote = m_reader.next();
    if (quote != '"' && quote != '\'')
        return isEndOfInput(quote) ? Token::End : Token::Error;
    // The result can be ignored: if the token is full, the next byte, at the latest the closing
    // quote, does not fit either and gives the error.
    appendToken(quote);
    int previous = 0;
    for (;;) {
        byte = m_reader.next();
        if (isEndOfInput(byte))
            return Token::End;
        if (!appendToken(byte))
            return Token::Error;
        // With kBackslashEscapes, "a\"b" is one value; without it the value ends behind the
        // backslash. Only the single byte before the quote is looked at.
        const bool escaped = (m_options & kBackslashEscapes) != 0 && previous == '\\';
        if (byte == quote && !escaped)
            return Token::Attribute;
        previous = byte;
    }
}

// With an element open only its own end tag ends the text; otherwise any "<" does.
bool FXmlParser::endsTextToken()
{
    if (m_reader.peek() != '<')
        return false;
    if (m_elements.empty())
        return true;
    if (m_reader.peek(1) != '/')
        return false;
    const std::string& name = m_elements.back();
    // The name starts at offset 2, behind "</". Only its own bytes are compared, so inside "a" the
    // text also ends at "</ab". The cast matters for bytes from 0x80 on, which are negative where
    // char is signed.
    for (std::uint32_t i = 0; i < name.size(); ++i)
        if (m_reader.peek(2 + i) != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

FXmlParser::Token FXmlParser::readTextToken(int first)
{
    appendToken(first);
    // A full token is no error for text: it is the first chunk, and handleText delivers it and
    // reads on from here.
    while (m_tokenLength < kTokenBytes && !endsTextToken()) {
        const int byte = m_reader.peek();
        if (isEndOfInput(byte)) {
            // Sets m_error when an element is still open, which turns the result into End. Outside
            // any element the text is delivered, and the next call meets the end again.
            endOfInputInText();
            return m_error == Error::None ? Token::Text : Token::End;
        }
        appendToken(m_reader.next());
    }
    return Token::Text;
}
