#pragma once

#include "core/ConstString.h"

#include <cstdint>
#include <memory>

// The owning text: a ConstString whose buffer it allocates (C allocator, so buffers can be handed
// over to and taken from code that frees with free()) and frees itself. 8-bit or 16-bit; a
// default String is an empty 16-bit one with no buffer.
//
// Width is state. Reading the text in the other width (text8, text16, charAt8, charAt16)
// converts the String in place with the system code page; callers that must not change a string
// copy it first. Mixed edits widen whichever side is 8-bit, so an edit never loses characters.
//
// Buffers are sized exactly (length + 1 characters); edits that shorten the text may keep the
// larger buffer. Lengths are limited to kMaxLength; an edit that would pass it, a failed
// allocation or a failed conversion changes nothing (and reports false where it has a result).
//
// Not locked; since reading may convert, one String is used by one thread at a time.
class String : public ConstString {
public:
    String() { setWide(true); }
    // Length -1: to the terminator. Terminated: the text is zero-terminated and the length is
    // clipped to it; not terminated: exactly length characters are copied (a negative length
    // copies none). A null text gives an empty string of the text's width.
    String(const char* text, std::int32_t length = -1, bool terminated = true);
    String(const char16_t* text, std::int32_t length = -1, bool terminated = true);
    // 8-bit text read in the code page and widened; the 8-bit copy stays when that fails.
    String(const char* text, CodePage codePage, std::int32_t length = -1, bool terminated = true);
    // The first length characters of the other (-1: all), in its width.
    String(const ConstString& other, std::int32_t length = -1);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String() override;

    const char* text8() override;
    const char16_t* text16() override;
    char charAt8(std::int32_t index) override;
    char16_t charAt16(std::int32_t index) override;

    // Sizes the buffer for length characters of the width, with a terminator at the length (the
    // length field is the caller's to set). Length 0 frees the buffer. With fillWithSpaces, the
    // characters between the old and the new length become spaces.
    bool resize(std::int32_t length, bool wide, bool fillWithSpaces = false);
    // CodePage::System leaves 8-bit text as it is; any other code page re-encodes it.
    bool convertTo8Bit(CodePage codePage = CodePage::System);
    bool convertTo16Bit(CodePage codePage = CodePage::System);
    // Assigns the UTF-8 text and widens it; false (text kept as 8-bit) when it is not UTF-8.
    bool fromUtf8(const char* text);
    // Replaces the text with the platform string's text read in the encoding (Default: UTF-16 for
    // a 16-bit string, ASCII for an 8-bit one); keeps the width. False, text unchanged, for a null
    // or (16-bit) empty platform string, or text the encoding cannot show.
    bool fromCFString(const Platform::PlatformString* platformString,
        Platform::TextEncoding encoding = Platform::TextEncoding::Default);

    // --- Edits. Counts of -1 mean all; a source that is this string's own buffer changes nothing.
    String& assign(const char16_t* text, std::int32_t length = -1, bool terminated = true);
    String& assign(const char* text, std::int32_t length = -1, bool terminated = true);
    String& assign(const ConstString& other, std::int32_t length = -1);
    String& assign(char character, std::int32_t count);
    String& assign(char16_t character, std::int32_t count);

    // An empty string becomes a copy in the text's width; otherwise the 8-bit side is widened.
    String& append(const ConstString& other, std::int32_t count = -1);
    String& append(const char16_t* text, std::int32_t count = -1);
    String& append(const char* text, std::int32_t count = -1);
    // Count 1 appends the one-character text; the character 0 appended more often is stored.
    String& append(char character, std::int32_t count = 1);
    String& append(char16_t character, std::int32_t count = 1);

    // Index equal to the length appends; beyond it nothing happens.
    String& insertAt(std::int32_t index, const ConstString& other, std::int32_t count = -1);
    String& insertAt(std::int32_t index, const char16_t* text, std::int32_t count = -1);
    String& insertAt(std::int32_t index, const char* text, std::int32_t count = -1);

    // Removes removeCount characters at the index (negative or past the end: to the end) and
    // inserts insertCount characters of the text there. A removeCount of 0 does nothing at all.
    String& replace(
        std::int32_t index, std::int32_t removeCount, const ConstString& other, std::int32_t insertCount = -1);
    String& replace(std::int32_t index, std::int32_t removeCount, const char16_t* text, std::int32_t insertCount = -1);
    String& replace(std::int32_t index, std::int32_t removeCount, const char* text, std::int32_t insertCount = -1);

    // Count negative or past the end: to the end.
    String& remove(std::int32_t index, std::int32_t count = -1);

    // Past the end the text is first extended with spaces; the character 0 cuts the text there.
    // False when the character cannot be stored in the string's width.
    bool setCharAt(std::int32_t index, char character);
    bool setCharAt(std::int32_t index, char16_t character);

    // --- Buffer hand-over.
    // Takes the other's buffer, length and width; the other is left empty in its width.
    void take(String& other);
    // Exchanges buffer, length and width; each keeps its reserved bit.
    void swapContent(String& other);
    // Takes a zero-terminated buffer from the C allocator (null: empty).
    void adoptBuffer(void* buffer, bool wide);
    // Hands the buffer to the caller, who frees it with free(); leaves the string empty.
    [[nodiscard]] void* detachBuffer();
    // Counts the length to the first terminator.
    void updateLength();
    // Frees the buffer; the length is the caller's to reset.
    void releaseBuffer();

    // --- Length-prefixed 8-bit text: a length byte and up to 255 bytes.
    // Writes into the 256-byte buffer (16-bit text as a copy converted with the system code page;
    // a failed conversion or no buffer give length 0) and returns it.
    std::uint8_t* toStr255(std::uint8_t (&buffer)[256]) const;
    String& fromStr255(const std::uint8_t* lengthPrefixed);

private:
    char* buffer8() { return static_cast<char*>(const_cast<void*>(m_text)); }
    char16_t* buffer16() { return static_cast<char16_t*>(const_cast<void*>(m_text)); }
    [[nodiscard]] bool isOwnText(const void* text) const;
    [[nodiscard]] bool pointsIntoBuffer(const void* text) const;

    // Raw edits in one width; text may point into this string's own buffer.
    bool assignRaw(const void* text, std::int32_t count, bool wide);
    bool spliceRaw(std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count);
    // Brings this string and the text to one width: widens this string for 16-bit text, or
    // widens a copy of 8-bit text (kept in holder) for a 16-bit string. False when that fails.
    bool matchWidth(const void*& text, std::int32_t& count, bool textWide, String& holder);
    void appendPiece(const void* text, std::int32_t count, bool textWide);
    void appendRepeated(const void* character, std::int32_t count);
    String& insertRange(std::int32_t index, const void* text, std::int32_t count, bool textWide);
    String& replaceRange(
        std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count, bool textWide);
    bool extendTo(std::int32_t length);
    bool storeCharAt(std::int32_t index, char16_t wideCharacter, char narrowCharacter);
};
