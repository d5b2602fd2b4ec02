/*
 * Cuts text from a stream into lines, words, tokens and delimited pieces. The reading methods look
 * at current(), which fetches a byte only when none is held, and drop it with advance(), which
 * reads nothing itself. Text is gathered in a local std::string and handed to the caller's String
 * at the end. A zero from current() means the end, so the loops must stop on it.
 */
#include "files/text/FParser.h"

#include "core/streaming/SeekMode.h"
#include "core/text/String.h"

#include <string_view>

namespace {

void assignText(String& out, std::string_view text)
{
    out.assign(text.data(), static_cast<std::int32_t>(text.size()), false);
}

bool isLineEnd(char character)
{
    return character == '\r' || character == '\n';
}

} // namespace

FParser::FParser(IBStream* stream, std::int16_t byteOrder)
    : m_streamer(stream, byteOrder)
{ }

void FParser::setStream(IBStream* stream, std::int16_t byteOrder)
{
    m_streamer = IBStreamer(stream, byteOrder);
    rewind();
}

void FParser::rewind()
{
    m_streamer.seek(0, kSeekFromStart);
    // The held character comes from the old position and would otherwise be served first.
    m_hasCurrent = false;
}

bool FParser::expect(char character)
{
    if (current() != character)
        return false;
    advance();
    return true;
}

bool FParser::isSeparator(char character) const
{
    // Zero is refused even if the set contains it: at the end current() keeps answering 0, and
    // skipSeparators() would never finish.
    return character != 0 && m_separators.find(character) != std::string::npos;
}

bool FParser::isWordChar(char character) const
{
    return (ConstString::isAsciiChar(character) && ConstString::isAlnumChar(character))
        || (character != 0 && m_wordCharacters.find(character) != std::string::npos);
}

bool FParser::readWord(String& out)
{
    if (!isWordChar(current()))
        return false;
    std::string word;
    bool complete = true;
    // A word of exactly m_maxLength characters is complete; with one more, take() refuses it and
    // that character stays current.
    while (complete && isWordChar(current()))
        complete = take(word);
    assignText(out, word);
    return complete;
}

std::int32_t FParser::readCount(String& out, std::int32_t count)
{
    std::string text;
    // The size is tested before current(), so no byte beyond the count is fetched from the stream.
    // A count of 0 or less reads nothing.
    for (; std::int32_t(text.size()) < count && current() != 0; advance())
        text.push_back(current());
    if (!text.empty())
        out.append(text.data(), static_cast<std::int32_t>(text.size()));
    return static_cast<std::int32_t>(text.size());
}

bool FParser::readUntil(const char* delimiter, String& out)
{
    const std::string_view wanted = delimiter ? delimiter : "";
    // Leaves room for the delimiter behind a text of full length: with a maximum of 4 and a
    // two-character delimiter, 6 characters may be gathered and 4 kept.
    const std::size_t limit = std::size_t(m_maxLength) + wanted.size();
    std::string text;
    // Tested before each read, so nothing behind the delimiter is fetched. A null or empty
    // delimiter matches at once and gives an empty text.
    while (!std::string_view(text).ends_with(wanted)) {
        if (current() == 0 || text.size() >= limit) {
            assignText(out, std::string_view(text).substr(0, std::size_t(m_maxLength)));
            return false;
        }
        text.push_back(current());
        advance();
    }
    text.resize(text.size() - wanted.size());
    assignText(out, text);
    return true;
}

bool FParser::readToken(String& out, bool passSeparators)
{
    std::string token;
    bool complete = true;
    while (complete && current() != 0 && !isSeparator(current()))
        complete = take(token);
    if (passSeparators)
        skipSeparators();
    assignText(out, token);
    return complete && !token.empty();
}

void FParser::skipSeparators()
{
    while (isSeparator(current()))
        advance();
}

bool FParser::readLine(String& out)
{
    std::string line;
    while (!isLineEnd(current())) {
        if (current() == 0 || !take(line)) {
            assignText(out, line);
            // Tells the two stops apart: an unended last line counts as a line, a line that is too
            // long does not.
            return current() == 0 && !line.empty();
        }
    }
    passLineEnd();
    assignText(out, line);
    return true;
}

bool FParser::passLine()
{
    for (; !isLineEnd(current()); advance())
        if (current() == 0)
            return false;
    passLineEnd();
    return true;
}

bool FParser::splitAssignment(const char* text, String& name, String& value)
{
    const std::string_view assignment = text ? text : "";
    // Only the first "=" splits: "a=b=c" gives "a" and "b=c". Blanks around it are kept.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        assignText(name, assignment);
        assignText(value, {});
        return false;
    }
    assignText(name, assignment.substr(0, equals));
    assignText(value, assignment.substr(equals + 1));
    return true;
}

char FParser::current()
{
    if (!m_hasCurrent) {
        m_current = 0; // a read that gets no byte leaves it so
        static_cast<void>(m_streamer.readChar8(m_current));
        m_hasCurrent = true;
    }
    return m_current;
}

bool FParser::take(std::string& text)
{
    // Refuses before touching the character, so nothing is lost when the text is full.
    if (text.size() >= std::size_t(m_maxLength))
        return false;
    text.push_back(current());
    advance();
    return true;
}

void FParser::passLineEnd()
{
    advance();
    if (current() == '\n')
        advance();
}
