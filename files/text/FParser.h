#pragma once

#include "core/streaming/IBStreamer.h"

#include <cstdint>
#include <string>

class IBStream;
class String;

// Reads 8-bit text from a stream one character at a time with one character of look-ahead, for
// line-based text protocols (HTTP request and status lines, header fields): lines, text up to a
// delimiter, tokens up to a separator, words of letters and digits. Made on the stack over a
// memory or network stream for one message.
//
// The look-ahead character is read only when an operation needs it, so an operation that ends on
// a line break it consumed (a CR LF, or a CR or LF that stands alone) leaves the stream just after
// it: the first byte of a body that follows an HTTP head stays in the stream. An operation that
// ends on any other character has read that character and holds it as the current one.
//
// "The end" below is the end of the stream or a zero byte: text never holds a zero byte, and the
// parser does not read past one. Reading into a String stops at getMaxLength characters (the
// operation then answers false), so no input grows a text without bound.
//
// The stream is borrowed and must outlive the parser (or be replaced first). Not locked.
class FParser {
public:
    static constexpr std::int32_t kDefaultMaxLength = 65536;

    // Separators " \t", no word characters besides letters and digits. A null stream reads as
    // empty.
    explicit FParser(IBStream* stream, std::int16_t byteOrder = FStreamer::kLittleEndian);
    virtual ~FParser() = default;
    FParser(const FParser&) = delete;
    FParser& operator=(const FParser&) = delete;

    // Reads from another stream, from its position 0.
    void setStream(IBStream* stream, std::int16_t byteOrder = FStreamer::kLittleEndian);
    // Back to position 0 of the stream.
    void rewind();

    // The characters that end a token; the characters besides ASCII letters and digits that
    // belong to a word.
    void setSeparators(std::string separators) { m_separators = std::move(separators); }
    void setWordCharacters(std::string wordCharacters) { m_wordCharacters = std::move(wordCharacters); }
    // The most characters one operation reads into a String (at least 1).
    void setMaxLength(std::int32_t maxLength) { m_maxLength = maxLength < 1 ? 1 : maxLength; }
    [[nodiscard]] std::int32_t getMaxLength() const { return m_maxLength; }

    // When the current character is the given one, passes it and answers true.
    [[nodiscard]] bool expect(char character);
    [[nodiscard]] bool isSeparator(char character) const;
    // An ASCII letter or digit, or one of the word characters.
    [[nodiscard]] bool isWordChar(char character) const;

    // The word that starts at the current character. False, nothing read and out unchanged, when
    // the current character is no word character.
    [[nodiscard]] virtual bool readWord(String& out);
    // Appends up to count characters to out, stopping at the end; how many were appended.
    std::int32_t readCount(String& out, std::int32_t count);
    // The text up to the delimiter into out; the delimiter is passed and not part of out. False
    // when the end or the length limit comes first (out then holds what was read, up to the
    // limit).
    [[nodiscard]] bool readUntil(const char* delimiter, String& out);
    // The characters up to a separator or the end into out; with passSeparators the separators
    // after it are passed too. Whether out is not empty.
    [[nodiscard]] bool readToken(String& out, bool passSeparators);
    // Passes the separators at the current position.
    void skipSeparators();
    // The characters up to a CR or LF into out, then the line end: the CR or LF and an LF right
    // after it. True for a line that ended so; at the end of the stream, whether out is not empty.
    [[nodiscard]] bool readLine(String& out);
    // Passes everything up to and including a line end as readLine does; false when the end
    // comes first.
    [[nodiscard]] bool passLine();

    // name gets the text before the first "=", value the text after it. Without "=" the answer
    // is false, name holds the whole text and value is emptied.
    [[nodiscard]] static bool splitAssignment(const char* text, String& name, String& value);

private:
    // The look-ahead character, read when there is none yet; 0 at the end.
    char current();
    // Passes the current character.
    void advance() { m_hasCurrent = false; }
    // Moves the current character to the text and passes it; false when the text is full.
    [[nodiscard]] bool take(std::string& text);
    // Passes the CR or LF that is current, and an LF right after it.
    void passLineEnd();

    IBStreamer m_streamer;
    std::string m_separators = " \t";
    std::string m_wordCharacters;
    std::int32_t m_maxLength = kDefaultMaxLength;
    char m_current = 0;
    bool m_hasCurrent = false;
};
