/*
 * Reads a tagged 8-bit translation format by recursive descent and reports languages and
 * translations to a receiver. readContent loops over the items of one element, and readItem sends
 * each to the reader for text, comments, tags or instructions. Elements set the shared context
 * (the current table, string key and language code) only while their content is read, and
 * applyTextRule uses that context to decide what a text means. A failure returns false through all
 * levels; the first message and its position are kept for getFormattedError.
 */
#include "attributes/translation/TranslationParserOld.h"

#include "attributes/detail/WindowsLatin1ToMacRoman.h"
#include "attributes/translation/ITranslationReceiver.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMarker[] = "  <====== HERE ======  ";
// These bound the excerpt in getFormattedError: the lines and bytes wanted before the error, the
// distance at which going back stops, and the bytes shown after it.
constexpr std::int32_t kContextLines = 2;
constexpr std::int32_t kMinimumContextBytes = 30;
constexpr std::int32_t kMaximumContextBytes = 300;
constexpr std::int32_t kTrailingBytes = 200;

bool isLineBreak(char byte)
{
    return byte == '\r' || byte == '\n';
}

bool isWhiteSpace(char byte)
{
    return byte == ' ' || byte == '\t' || isLineBreak(byte);
}

bool isAsciiLetterOrDigit(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// Bytes beyond ASCII's printable range are name characters, so names may be in any code page.
bool isForeignByte(char byte)
{
    // A zero byte also counts as foreign and so as a name character. Since peek gives zero past
    // the end, the callers test atEnd as well.
    const auto value = static_cast<unsigned char>(byte);
    return (value < 0x20 || value > 0x7F) && !isWhiteSpace(byte);
}

bool isNameStart(char byte)
{
    return isAsciiLetterOrDigit(byte) || byte == ':' || byte == '_' || isForeignByte(byte);
}

bool isNameCharacter(char byte)
{
    return isNameStart(byte) || byte == '-' || byte == '.';
}

// What a backslash and the character after it stand for; 0 when the backslash stays.
char escapedCharacter(char byte)
{
    switch (byte) {
    case '"':
    case '<':
    case '\\':
        return byte;
    case 'n':
        return '\n';
    case 't':
        return '\t';
    // For an unknown pair such as \q the backslash is kept, and the q is then read as an ordinary
    // character.
    default:
        return '\0';
    }
}

std::u16string decode(const std::string& bytes, CodePage codePage)
{
    const String text(bytes.c_str(), codePage, static_cast<std::int32_t>(bytes.size()), false);
    // A text that could not be converted comes back empty, which applyTextRule takes as a reason
    // to drop it.
    if (!text.isWide() && !bytes.empty())
        return {};
    return std::u16string(static_cast<const char16_t*>(text.rawBuffer()), static_cast<std::size_t>(text.length()));
}

} // namespace

// Null data or a negative size becomes size 0, so the buffer is not read; parsing such input
// succeeds without reporting anything. The data and the receiver are borrowed and must outlive the
// parser.
TranslationParserOld::TranslationParserOld(
    ITranslationReceiver& receiver, const std::uint8_t* data, std::int32_t sizeBytes, bool registerLanguages)
    : m_receiver(receiver)
    , m_data(data)
    , m_size(data ? std::max(sizeBytes, 0) : 0)
    , m_registerLanguages(registerLanguages)
{ }

bool TranslationParserOld::parse()
{
    m_position = 0;
    m_line = 0;
    if (readContent(nullptr, 0))
        return true;
    // Some failures set no message, such as a stop by the receiver or an element still open at the
    // end. Their position is recorded here.
    if (m_errorText.empty())
        m_errorPosition = m_position;
    return false;
}

// Reads items until the element's end tag, or until the end of the data at the top level, where
// elementName is null.
bool TranslationParserOld::readContent(const std::string* elementName, std::int32_t depth)
{
    for (;;) {
        // Remembered before white space is skipped, because readItem goes back here when a text
        // follows. Leading blanks thus belong to the text, while blanks before a tag are dropped.
        const std::int32_t textStart = m_position;
        if (!m_keepWhiteSpace)
            passOverWhiteSpace(true);
        if (atEnd())
            return elementName == nullptr; // an open element at the end fails without a message
        bool ended = false;
        // The result tells whether reading may go on; ended tells whether this element is
        // finished.
        if (!readItem(elementName, depth, textStart, ended))
            return false;
        if (ended)
            return true;
    }
}

bool TranslationParserOld::readItem(
    const std::string* elementName, std::int32_t depth, std::int32_t textStart, bool& ended)
{
    if (current() != '<') {
        m_position = textStart;
        switch (readTextRun()) {
        case TextOutcome::Read:
            return true;
        case TextOutcome::Failed:
            return false;
        case TextOutcome::TooLong:
            // A text too long for the work buffer ends the data: fine at the top level only.
            ended = true;
            return elementName == nullptr;
        }
    }
    if (peek(1) == '!') {
        if (peek(2) != '-' || peek(3) != '-')
            return fail("Non supported '<!' tag");
        // Steps over "<!--", so that the search for the end begins inside the comment.
        m_position += 4;
        return passOver("-->", "Too long comment", "Non closed comment");
    }
    if (peek(1) == '?') {
        m_position += 2;
        return passOver("?>", "Too long processing instruction", "Non closed processing instruction ( '<? ... ?>')");
    }
    if (peek(1) == '/')
        return readEndTag(elementName, ended);
    return readElement(depth);
}

TranslationParserOld::TextOutcome TranslationParserOld::readTextRun()
{
    std::string text;
    // In Shift JIS the second byte of a character can be 0x5C, the backslash. Japanese bytes are
    // therefore kept as they are, without escapes or mapping.
    const bool raw = isJapanese();
    while (!atEnd() && current() != '<') {
        char byte = current();
        ++m_position;
        if (!raw && byte == '\\' && !atEnd()) {
            if (const char escaped = escapedCharacter(current())) {
                byte = escaped;
                ++m_position;
            }
        }
        // This mapping belongs with the MacRoman decoding in applyTextRule; changing one without
        // the other would garble accented letters.
        if (!raw)
            byte = static_cast<char>(Attributes::detail::windowsLatin1ToMacRoman(static_cast<std::uint8_t>(byte)));
        text.push_back(byte);
        // Tested after the append, so a run of exactly kWorkBufferBytes is already too long and
        // does not reach the receiver.
        if (text.size() >= std::size_t(kWorkBufferBytes))
            return TextOutcome::TooLong;
    }
    return applyTextRule(text) ? TextOutcome::Read : TextOutcome::Failed;
}

// Gives a finished text its meaning: a language's name inside the language table, a translation
// inside the string table. Anywhere else, or without the code or key it needs, it is an error.
bool TranslationParserOld::applyTextRule(const std::string& text)
{
    const CodePage textCodePage = isJapanese() ? CodePage::ShiftJisX0213 : CodePage::MacRoman;
    if (m_inLanguageTable) {
        if (!m_languageCode)
            return fail("The language code is not set! Can't read a language name yet!");
        const std::u16string name = decode(text, textCodePage);
        if (m_registerLanguages && !name.empty())
            static_cast<void>(m_receiver.addLanguage(m_languageCode->c_str(), name.c_str())); // always kStored
        return true;
    }
    if (!m_inStringTable)
        return fail("The context is not valid for raw text yet!");
    if (!m_stringKey)
        return fail("The key is not set!");
    if (!m_languageCode)
        return fail("The language is not set!");
    // The key comes from an attribute, whose bytes readValue leaves unmapped, so it has a
    // different code page from the text.
    const std::u16string key = decode(*m_stringKey, CodePage::System);
    const std::u16string translation = decode(text, textCodePage);
    if (key.empty() || translation.empty())
        return true; // dropped, as texts that cannot be read are
    // kStored and kIgnored both let the parse go on. kStopParse fails without a message, leaving
    // the receiver to know why.
    return m_receiver.addTranslation(key.c_str(), m_languageCode->c_str(), translation.c_str())
        != ITranslationReceiver::kStopParse;
}

bool TranslationParserOld::readEndTag(const std::string* elementName, bool& ended)
{
    m_position += 2;
    std::string name;
    // A name that is too long, an end tag at the top level and a name that differs from the open
    // element all give the same error.
    if (!readName(name) || !elementName || name != *elementName)
        return fail("Non expected end tag");
    passOverWhiteSpace(false);
    if (current() != '>')
        return fail("syntax error at end tag");
    ++m_position;
    ended = true;
    return true;
}

bool TranslationParserOld::readElement(std::int32_t depth)
{
    ++m_position;
    // The context pointers m_languageCode and m_stringKey point into this tag, so it must live
    // until the element's content has been read.
    StartTag tag;
    return readStartTag(tag) && applyElementRule(tag, depth);
}

bool TranslationParserOld::readStartTag(StartTag& tag)
{
    if (!isNameStart(current()) || atEnd())
        return fail("Name is not legal");
    if (!readName(tag.name))
        return fail("Name too long");
    for (;;) {
        passOverWhiteSpace(false);
        if (current() == '>' && !atEnd()) {
            ++m_position;
            return true;
        }
        // An empty element such as <de/> has no end tag; readElementContent sees the flag and
        // reads nothing.
        if (current() == '/' && peek(1) == '>') {
            m_position += 2;
            tag.isEmpty = true;
            return true;
        }
        if (tag.attributeCount == kMaxAttributes)
            return fail("Too many attribute/value pairs");
        if (!readAttribute(tag))
            return false;
    }
}

bool TranslationParserOld::readAttribute(StartTag& tag)
{
    if (!isNameStart(current()) || atEnd())
        return fail("Name is not legal");
    std::string name;
    if (!readName(name))
        return fail("Name too long");
    passOverWhiteSpace(false);
    if (current() != '=' || atEnd())
        return fail("Attribute field not valid");
    ++m_position;
    passOverWhiteSpace(false);
    std::string value;
    if (current() != '"' || atEnd())
        return fail("Attribute value invalid (or too long)");
    ++m_position;
    if (!readValue(value))
        return fail("Attribute value invalid (or too long)");
    // Only the first pair is kept, since no element takes more than one. The others are still
    // counted: <String Key="Open" x="1"> reaches a count of 2 and is refused by applyElementRule.
    if (tag.attributeCount == 0) {
        tag.attributeName = std::move(name);
        tag.attributeValue = std::move(value);
    }
    ++tag.attributeCount;
    return true;
}

// Checks a tag against the current context, sets the context it opens, reads its content and
// clears the context again, also after a failure. Names are compared with case: "key" for a
// language, "Key" for a string.
bool TranslationParserOld::applyElementRule(const StartTag& tag, std::int32_t depth)
{
    if (m_inLanguageTable) {
        if (tag.name != "language")
            return fail("This tag is not supported in that context!");
        if (tag.attributeCount != 1)
            return fail("The language tag requires a single key/value pair!");
        if (tag.attributeName != "key")
            return fail("This tag doesnt support this attribute name!");
        m_languageCode = &tag.attributeValue;
        const bool read = readElementContent(tag, depth);
        m_languageCode = nullptr;
        return read;
    }
    if (!m_inStringTable)
        return readTopLevelElement(tag, depth);
    if (!m_stringKey) {
        if (tag.name != "String")
            return fail("You must set the string key first!");
        if (tag.attributeCount != 1)
            return fail("The string tag requires a single 'key' attribute with value!");
        if (tag.attributeName != "Key")
            return fail("The string tag doesn't support this attribute name!");
        m_stringKey = &tag.attributeValue;
        const bool read = readElementContent(tag, depth);
        m_stringKey = nullptr;
        return read;
    }
    if (tag.name == "String")
        return fail("The string key is already set!");
    if (tag.attributeCount > 0)
        return fail("Attribute/value pairs are not supported in that context!");
    if (m_languageCode)
        return fail("You haven't finished the previous translation!");
    // Inside a String the tag name is itself the language code, as in <de>Abbrechen</de>.
    m_languageCode = &tag.name;
    // Blanks are part of a translation, so <de> </de> gives a text of one space instead of
    // nothing.
    m_keepWhiteSpace = true;
    const bool read = readElementContent(tag, depth);
    m_keepWhiteSpace = false;
    m_languageCode = nullptr;
    return read;
}

bool TranslationParserOld::readTopLevelElement(const StartTag& tag, std::int32_t depth)
{
    if (tag.attributeCount > 0)
        return fail("This tag doesn't support attributes (or unknown tag)!");
    // Points at the flag of the table being opened, so both tables share the code that sets and
    // clears it. While a flag is set, applyElementRule no longer comes here, so tables do not
    // nest.
    bool* context = nullptr;
    if (tag.name == "LanguageTable")
        context = &m_inLanguageTable;
    else if (tag.name == "StringTable")
        context = &m_inStringTable;
    if (context) {
        *context = true;
        const bool read = readElementContent(tag, depth);
        *context = false;
        return read;
    }
    if (tag.name != "Translation")
        return fail("This tag is not supported in that context!");
    if (tag.isEmpty)
        return false;
    // Translation is a plain container that may hold others of its kind, each adding a level of
    // recursion. At depth kMaxDepth the next one is refused.
    if (depth >= kMaxDepth)
        return fail("Translation containers nested too deeply");
    return readContent(&tag.name, depth + 1);
}

bool TranslationParserOld::readElementContent(const StartTag& tag, std::int32_t depth)
{
    return tag.isEmpty || readContent(&tag.name, depth + 1);
}

// Moves just past the terminator. For "<!-- a -->" it starts after the opening four bytes, skips
// three and then matches "-->".
bool TranslationParserOld::passOver(const char* terminator, const char* tooLong, const char* notClosed)
{
    const std::size_t terminatorLength = std::strlen(terminator);
    for (std::int32_t length = 0;; ++length, ++m_position) {
        if (length >= kWorkBufferBytes)
            return fail(tooLong);
        // Tested before memcmp so that the comparison stays within the data; the sum is made in 64
        // bits so that it cannot overflow.
        if (std::int64_t(m_position) + std::int64_t(terminatorLength) > m_size) {
            // Puts the error mark at the end of the data, where the terminator was still awaited.
            m_position = m_size;
            return fail(notClosed);
        }
        if (std::memcmp(m_data + m_position, terminator, terminatorLength) == 0) {
            m_position += static_cast<std::int32_t>(terminatorLength);
            return true;
        }
    }
}

// Stops at the first byte that is not a name character, which is left unread. The name may be
// empty; false means only that it is too long.
bool TranslationParserOld::readName(std::string& name)
{
    name.clear();
    while (!atEnd() && isNameCharacter(current())) {
        name.push_back(current());
        ++m_position;
        if (name.size() >= std::size_t(kWorkBufferBytes))
            return false;
    }
    return true;
}

bool TranslationParserOld::readValue(std::string& value)
{
    value.clear();
    while (!atEnd() && current() != '"') {
        char byte = current();
        ++m_position;
        // An escaped quote becomes part of the value instead of ending it.
        if (byte == '\\' && !atEnd()) {
            if (const char escaped = escapedCharacter(current())) {
                byte = escaped;
                ++m_position;
            }
        }
        value.push_back(byte);
        if (value.size() >= std::size_t(kWorkBufferBytes))
            return false;
    }
    // A value cut off by the end of the data is still returned as read; the missing end of the tag
    // then makes readStartTag fail.
    if (!atEnd())
        ++m_position; // the closing quote
    return true;
}

void TranslationParserOld::passOverWhiteSpace(bool countLines)
{
    while (!atEnd()) {
        const char byte = current();
        if (byte == ' ' || byte == '\t') {
            ++m_position;
            continue;
        }
        if (!isLineBreak(byte))
            return;
        ++m_position;
        // A break and its opposite count as one line, so "\r\n" is one line and "\n\n" is two.
        const char pairedBreak = byte == '\r' ? '\n' : '\r';
        if (current() == pairedBreak && !atEnd())
            ++m_position;
        if (countLines)
            ++m_line;
    }
}

bool TranslationParserOld::fail(const char* message)
{
    // The first message is the one nearest the cause, so later calls do not replace it or its
    // position.
    if (m_errorText.empty()) {
        m_errorText = message;
        m_errorPosition = std::min(m_position, m_size);
    }
    return false;
}

// Past the end it answers zero, so looking ahead needs no length test of its own.
char TranslationParserOld::peek(std::int32_t offset) const
{
    const std::int64_t position = std::int64_t(m_position) + offset;
    return position < m_size ? static_cast<char>(m_data[position]) : '\0';
}

// Takes "jp" in any mix of case. readTextRun and applyTextRule both ask it, so that the way bytes
// are collected agrees with the code page they are decoded with.
bool TranslationParserOld::isJapanese() const
{
    if (!m_languageCode || m_languageCode->size() != 2)
        return false;
    const std::string& code = *m_languageCode;
    return (code[0] == 'j' || code[0] == 'J') && (code[1] == 'p' || code[1] == 'P');
}

String TranslationParserOld::getFormattedError() const
{
    const auto* bytes = reinterpret_cast<const char*>(m_data);
    const std::int32_t position = std::min(m_errorPosition, m_size);
    const auto lineStart = [bytes](std::int32_t at) {
        while (at > 0 && !isLineBreak(bytes[at - 1]))
            --at;
        return at;
    };
    std::int32_t start = lineStart(position);
    // Goes back by whole lines until enough context is shown. With the error 10 bytes into its
    // line and earlier lines of 5 bytes and one break each, the distance grows 10, 16, 22, 28, 34:
    // two lines are not yet 30 bytes, so four are shown.
    for (std::int32_t lines = 0; start > 0 && (lines < kContextLines || position - start < kMinimumContextBytes)
         && position - start < kMaximumContextBytes;
         ++lines) {
        // Skips a whole run of breaks, so blank lines do not use up the context lines.
        while (start > 0 && isLineBreak(bytes[start - 1]))
            --start;
        start = lineStart(start);
    }
    const std::int32_t end = std::min(m_size, position + kTrailingBytes);

    std::string text = m_errorText;
    text += "\n\n";
    // Without data there is no excerpt, and the marker stands alone after the message.
    if (bytes) {
        text.append(bytes + start, static_cast<std::size_t>(position - start));
        text += kMarker;
        text.append(bytes + position, static_cast<std::size_t>(end - position));
    } else {
        text += kMarker;
    }
    return String(text.data(), static_cast<std::int32_t>(text.size()), false);
}
