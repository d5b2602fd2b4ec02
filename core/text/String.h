#pragma once

#include "core/text/ConstString.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class IAttributes;
class IString;
class IStringResult;

// The characters trim and removeClass take away: white space (the C library's class, wider than
// isSpaceChar), everything but letters and digits, or everything but letters. 8-bit bytes above
// 127 are classified as the code points of the same value; 16-bit text by whole code points.
enum class CharacterClass : std::int32_t { WhiteSpace = 0, NonAlphanumeric = 1, NonLetter = 2 };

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
    // fromVariant on an empty 16-bit string.
    explicit String(const AttributeVariant& variant);
    // The holder's text in the holder's width.
    explicit String(IString& source);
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
    [[nodiscard]] bool resize(std::int32_t length, bool wide, bool fillWithSpaces = false);
    // CodePage::System leaves 8-bit text as it is; any other code page re-encodes it.
    [[nodiscard]] bool convertTo8Bit(CodePage codePage = CodePage::System);
    [[nodiscard]] bool convertTo16Bit(CodePage codePage = CodePage::System);
    // Assigns the UTF-8 text and widens it; false (text kept as 8-bit) when it is not UTF-8.
    [[nodiscard]] bool fromUtf8(const char* text);
    // Replaces the text with the platform string's text read in the encoding (Default: UTF-16 for
    // a 16-bit string, ASCII for an 8-bit one); keeps the width. False, text unchanged, for a null
    // or (16-bit) empty platform string, or text the encoding cannot show.
    [[nodiscard]] bool fromCFString(const Platform::PlatformString* platformString,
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
    [[nodiscard]] bool setCharAt(std::int32_t index, char character);
    [[nodiscard]] bool setCharAt(std::int32_t index, char16_t character);

    // --- Search and replace; searches are case-sensitive. An operand of the other width is
    // converted with the system code page (a 16-bit character the code page cannot show matches
    // nothing in 8-bit text).

    // Replaces the first or every occurrence; the inserted text is not searched again. Returns the
    // number of replacements. 16-bit text widens an 8-bit string that holds the search text.
    std::int32_t replaceText(const char* search, const char* replacement, bool all);
    std::int32_t replaceText(const char16_t* search, const char16_t* replacement, bool all);
    // Every character found in the set becomes the replacement (0: a space). True when any
    // character changed; false for an empty string or a replacement the string cannot hold.
    [[nodiscard]] bool replaceChars(const char* characterSet, char replacement);
    [[nodiscard]] bool replaceChars(const char16_t* characterSet, char16_t replacement);
    // Removes the first or every occurrence of the text; true when any was removed.
    bool removeAll(const ConstString& text, bool all);
    // Removes every character found in the set. False only when the set cannot be converted.
    bool removeChars(const char* characterSet);
    bool removeChars(const char16_t* characterSet);
    // Removes every character of the class, wherever it is.
    String& removeClass(CharacterClass characterClass);
    // Removes characters of the class at both ends; true when the string changed.
    [[nodiscard]] bool trim(CharacterClass characterClass);

    // --- Case and normalisation. 8-bit text: only A-Z and a-z have case. 16-bit text: Unicode full
    // case mapping for the whole string (it may grow: "ß" upper-cases to "SS"); a single character
    // keeps a mapping that would lengthen it.
    String& toLower();
    String& toUpper();
    // An index outside the text does nothing.
    String& toLowerAt(std::int32_t index);
    String& toUpperAt(std::int32_t index);
    // Unicode normalisation of 16-bit text: form 0 NFC, 1 NFD, 2 NFKC, 3 NFKD, any other NFD.
    // False for an 8-bit string or when normalisation fails (the text then unchanged).
    [[nodiscard]] bool normalize(std::int32_t form);

    // --- Formatted output, in the C locale ("." as decimal point whatever the process locale).
    // The format is the program's own text, never text from outside.
    static constexpr std::int32_t kMaxFormatted8 = 4095;
    static constexpr std::int32_t kMaxFormatted16 = 4096;
    // C printf into an 8-bit string of at most kMaxFormatted8 bytes.
    String& format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    String& formatArgs(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    // The same into a 16-bit string of at most kMaxFormatted16 units; %s takes 16-bit text (see
    // Platform::formatText16).
    String& format(const char16_t* format, ...);
    String& formatArgs(const char16_t* format, va_list arguments);
    // The decimal text, in the string's current width.
    String& fromInt64(std::int64_t value);
    // Six decimals with the trailing zeros of the fraction removed, one digit kept: 3.14, 2.0.
    String& fromDouble(double value);
    // Numbers a name: the ASCII digits that end the string are read (and, without keepValue,
    // increased by one) or the number is 1; at least minimum. The digits go, with the separator
    // before them when it is that character; then the separator (when not 0 and the string is not
    // empty) and the number zero-padded to width digits are appended. False, nothing changed, when
    // the width is not 0-32, the trailing digits do not fit a number that can be increased, or an
    // 8-bit string cannot hold the separator.
    [[nodiscard]] bool incrementTrailingNumber(
        std::int32_t width, char16_t separator, std::int32_t minimum, bool keepValue);

    // --- Value records and attribute sets.
    // Integers as fromInt64, doubles as fromDouble, texts assigned in their width. Any other value
    // empties the string and gives false.
    [[nodiscard]] bool fromVariant(const AttributeVariant& variant);
    // Hands the buffer to the record as its owned text (a string without buffer gives a borrowed
    // empty text); the string is left without buffer, its width kept.
    void takeToVariant(AttributeVariant& variant);
    // The value stored under the key, through fromVariant; false when absent or not convertible.
    [[nodiscard]] bool readFromAttributes(IAttributes& attributes, const char* key);
    // Stores the text under the key in the string's width; false when the set refuses it.
    [[nodiscard]] bool writeToAttributes(IAttributes& attributes, const char* key) const;
    // An 8-bit string gives its text to setText. A 16-bit string gives its 16-bit text to the
    // receiver's IString when it has one, else a copy converted with the system code page ("" when
    // that fails) to setText.
    void passToResult(IStringResult& receiver) const;
    // The text in the string's width, without conversion.
    void passToString(IString& receiver) const;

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
    enum class LetterCase { Lower, Upper };

    char* buffer8() { return static_cast<char*>(const_cast<void*>(m_text)); }
    char16_t* buffer16() { return static_cast<char16_t*>(const_cast<void*>(m_text)); }
    [[nodiscard]] bool isOwnText(const void* text) const;
    [[nodiscard]] bool pointsIntoBuffer(const void* text) const;

    // Raw edits in one width; text may point into this string's own buffer.
    [[nodiscard]] bool assignRaw(const void* text, std::int32_t count, bool wide);
    [[nodiscard]] bool spliceRaw(std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count);
    // Brings this string and the text to one width: widens this string for 16-bit text, or
    // widens a copy of 8-bit text (kept in holder) for a 16-bit string. False when that fails.
    [[nodiscard]] bool matchWidth(const void*& text, std::int32_t& count, bool textWide, String& holder);
    void appendPiece(const void* text, std::int32_t count, bool textWide);
    void appendRepeated(const void* character, std::int32_t count);
    String& insertRange(std::int32_t index, const void* text, std::int32_t count, bool textWide);
    String& replaceRange(
        std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count, bool textWide);
    [[nodiscard]] bool extendTo(std::int32_t length);
    String& changeCase(LetterCase letterCase);
    String& changeCaseAt(std::int32_t index, LetterCase letterCase);
    // Replaces the text with a 16-bit result; false, text unchanged, for none or one too long.
    [[nodiscard]] bool assignMapped(const std::optional<std::u16string>& text);
    // Replaces the text with ASCII characters, in the string's width.
    void assignAscii(std::string_view text);
    std::int32_t replaceOccurrences(const ConstString& search, const ConstString& replacement, bool all);
    // Ends the text at the length (not above the present one) and fits the buffer to it.
    void cutTo(std::int32_t length);
    [[nodiscard]] bool storeCharAt(std::int32_t index, char16_t wideCharacter, char narrowCharacter);
};
