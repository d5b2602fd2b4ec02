#pragma once

#include "core/text/CodePage.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Platform {
class PlatformString;
}
class AttributeVariant;
class String;

// Whether comparisons and searches tell upper from lower case.
enum class CaseMode : std::int32_t { Sensitive = 0, Insensitive = 1 };

// Whether a platform string is made to be appended to (see toCFString).
enum class Mutability { Immutable, Mutable };

// A read-only view of text somebody else owns: 8-bit (bytes in a code page the view does not
// know) or 16-bit (UTF-16 units in host byte order). A view never allocates, frees or changes its
// text; the owner keeps it alive and zero-terminated at the view's length.
//
// Reading the text in the width it does not have gives an empty text here, but converts a String
// in place (see String): the accessors that may convert are therefore not const. Everything else
// reads the text as stored and converts only copies: an operand of the other width is widened on
// a copy with the system code page, and when that fails the operation reports its failure value.
//
// Not locked: one thread at a time per view.
class ConstString {
public:
    static constexpr std::int32_t kMaxLength = (1 << 30) - 1;

    ConstString() = default;
    // Length -1: up to the terminator. A null text gives an empty view.
    ConstString(const char* text, std::int32_t length = -1);
    ConstString(const char16_t* text, std::int32_t length = -1);
    // Part of another view, in its width; length -1: the rest. The caller keeps offset and length
    // within the other's text.
    ConstString(const ConstString& other, std::int32_t offset, std::int32_t length = -1);
    // The record's text (16-bit or 8-bit, owned or not) up to its terminator; any other value gives
    // an empty 8-bit view. The record keeps the text alive.
    explicit ConstString(const AttributeVariant& variant);
    ConstString(const ConstString&) = default;
    virtual ~ConstString() = default;

    [[nodiscard]] std::int32_t length() const { return static_cast<std::int32_t>(m_lengthAndFlags & kLengthMask); }
    [[nodiscard]] bool isWide() const { return (m_lengthAndFlags & kWideBit) != 0; }
    [[nodiscard]] bool isEmpty() const { return m_text == nullptr || length() == 0; }

    // The text in the given width; an empty text ("" of that width) when the view has the other
    // width or no text. The pointer stays valid while the owner's text does.
    virtual const char* text8();
    virtual const char16_t* text16();
    const char16_t* text() { return text16(); }
    // The pointer as stored; may be null.
    [[nodiscard]] const void* rawBuffer() const { return m_text; }
    // The character at the index; 0 past the end or when the view has the other width.
    virtual char charAt8(std::int32_t index);
    virtual char16_t charAt16(std::int32_t index);

    // A new platform string of the text. Encoding Default: UTF-16 for 16-bit text, ASCII for
    // 8-bit text. Immutable: null when the platform refuses the text; Mutable: a string that is
    // then empty.
    [[nodiscard]] std::unique_ptr<Platform::PlatformString> toCFString(
        Platform::TextEncoding encoding = Platform::TextEncoding::Default,
        Mutability mutability = Mutability::Immutable) const;

    // Conversions of zero-terminated text. With a null destination: the units needed plus 1
    // (convert8To16) or the most bytes the code page may need, terminator not counted
    // (convert16To8). With a destination of the given capacity (terminator included): writes whole
    // characters and a terminator, and returns the count written plus 1, or 0 when no character
    // was written. 8-bit text that is not valid in its code page gives 0; a 16-bit character the
    // code page cannot show becomes '?'.
    static std::int32_t convert8To16(
        char16_t* destination, const char* source, std::int32_t capacity, CodePage codePage = CodePage::System);
    static std::int32_t convert16To8(
        char* destination, const char16_t* source, std::int32_t capacity, CodePage codePage = CodePage::System);

    // Makes the record refer to this text, in this view's width, without owning it (what it owned is
    // let go first); an empty view without text gives an empty text. The record must not outlive
    // the text.
    void toVariant(AttributeVariant& variant) const;

    // Copies count characters (-1: to the end; clipped to the end and to a terminator) from the
    // index into the result, in this view's width. False, result untouched, when the view is empty
    // or the index is not inside it.
    [[nodiscard]] bool extract(String& result, std::int32_t index, std::int32_t count = -1) const;

    // Copies count characters (-1: to the end) from the index into the buffer, converted to the
    // buffer's width with the system code page, as much as fits with its terminator. Returns the
    // characters written; an empty view, an index outside it or a failed conversion writes an
    // empty text and returns 0.
    std::int32_t copyTo8(std::span<char> buffer, std::int32_t index = 0, std::int32_t count = -1) const;
    std::int32_t copyTo16(std::span<char16_t> buffer, std::int32_t index = 0, std::int32_t count = -1) const;
    std::int32_t copyTo(std::span<char16_t> buffer, std::int32_t index = 0, std::int32_t count = -1) const
    {
        return copyTo16(buffer, index, count);
    }

    // At or past the end only the character 0 is there. A character of the other width is first
    // converted with the system code page (a 16-bit character it cannot show reads as '?').
    [[nodiscard]] bool isCharAt(std::int32_t index, char character) const;
    [[nodiscard]] bool isCharAt(std::int32_t index, char16_t character) const;
    [[nodiscard]] bool isDigitAt(std::int32_t index) const;
    [[nodiscard]] bool isAscii() const;
    // Form 0 (NFC) of 16-bit text only; 8-bit text and other forms answer false.
    [[nodiscard]] bool isNormalized(std::int32_t form) const;

    // Single characters. 8-bit: ASCII rules for case and space (C locale), bytes above 127
    // classified as the code points of the same value. 16-bit: Unicode rules; a case mapping that
    // would lengthen the text leaves the character unchanged.
    static char toLowerChar(char character);
    static char16_t toLowerChar(char16_t character);
    static char toUpperChar(char character);
    static char16_t toUpperChar(char16_t character);
    [[nodiscard]] static bool isSpaceChar(char character);
    [[nodiscard]] static bool isSpaceChar(char16_t character);
    [[nodiscard]] static bool isAlphaChar(char character);
    [[nodiscard]] static bool isAlphaChar(char16_t character);
    [[nodiscard]] static bool isAlnumChar(char character);
    [[nodiscard]] static bool isAlnumChar(char16_t character);
    [[nodiscard]] static bool isDigitChar(char character);
    [[nodiscard]] static bool isDigitChar(char16_t character);
    [[nodiscard]] static bool isAsciiChar(char character);
    [[nodiscard]] static bool isAsciiChar(char16_t character);
    // Unchanged by upper-casing (digits and punctuation count as upper case); the lower-case test
    // is the mirror image.
    [[nodiscard]] static bool isUpperCaseChar(char character);
    [[nodiscard]] static bool isUpperCaseChar(char16_t character);
    [[nodiscard]] static bool isLowerCaseChar(char character);
    [[nodiscard]] static bool isLowerCaseChar(char16_t character);

    // --- Comparison: negative, 0 or positive as this text sorts before, equal to or after the
    // other. Count -1: all characters. 8-bit case-insensitivity folds A-Z only.
    [[nodiscard]] std::int32_t compare(
        const ConstString& other, std::int32_t count, CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] std::int32_t compare(const ConstString& other, CaseMode mode = CaseMode::Sensitive) const;
    // Compares this text from the index; an index past the end sorts first.
    [[nodiscard]] std::int32_t compareAt(std::int32_t index, const ConstString& other, std::int32_t count = -1,
        CaseMode mode = CaseMode::Sensitive) const;
    // Runs of ASCII digits compare as numbers; with equal numbers, more leading zeros sort after.
    [[nodiscard]] std::int32_t compareNatural(const ConstString& other, CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] bool startsWith(const ConstString& other, CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] bool endsWith(const ConstString& other, CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] bool contains(const ConstString& other, CaseMode mode = CaseMode::Sensitive) const;

    // --- Search: positions, -1 when none. endIndex limits where a match may begin (-1: anywhere).
    [[nodiscard]] std::int32_t findNext(std::int32_t start, const ConstString& other, std::int32_t count = -1,
        CaseMode mode = CaseMode::Sensitive, std::int32_t endIndex = -1) const;
    [[nodiscard]] std::int32_t findNext(
        std::int32_t start, char character, CaseMode mode = CaseMode::Sensitive, std::int32_t endIndex = -1) const;
    [[nodiscard]] std::int32_t findNext(
        std::int32_t start, char16_t character, CaseMode mode = CaseMode::Sensitive, std::int32_t endIndex = -1) const;
    // The last position at or before start; a negative start means from the end (for a character
    // search the terminator's position, so the character 0 is found at the length).
    [[nodiscard]] std::int32_t findPrev(std::int32_t start, const ConstString& other, std::int32_t count = -1,
        CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] std::int32_t findPrev(std::int32_t start, char character, CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] std::int32_t findPrev(
        std::int32_t start, char16_t character, CaseMode mode = CaseMode::Sensitive) const;
    // Positions at or after start holding the character; -1 when it cannot be converted to this
    // view's width.
    [[nodiscard]] std::int32_t countOccurrences(
        char character, std::int32_t start = 0, CaseMode mode = CaseMode::Sensitive) const;
    [[nodiscard]] std::int32_t countOccurrences(
        char16_t character, std::int32_t start = 0, CaseMode mode = CaseMode::Sensitive) const;
    // The first index where the texts differ, the terminator counting as a character; -1 when equal.
    [[nodiscard]] std::int32_t findFirstDifference(const ConstString& other, CaseMode mode = CaseMode::Sensitive) const;

    // --- Number scanning, in the C locale whatever the process locale. Without scanToEnd the
    // number must start at the index (white space before it is passed over); with it, each
    // following position is tried until a number starts. A number that starts but does not fit
    // the result ends the scan with false. The value is written only on success.
    [[nodiscard]] bool scanInt64(std::int64_t& value, std::int32_t index = 0, bool scanToEnd = true) const;
    [[nodiscard]] bool scanUInt64(std::uint64_t& value, std::int32_t index = 0, bool scanToEnd = true) const;
    [[nodiscard]] bool scanInt32(std::int32_t& value, std::int32_t index = 0, bool scanToEnd = true) const;
    [[nodiscard]] bool scanUInt32(std::uint32_t& value, std::int32_t index = 0, bool scanToEnd = true) const;
    // Hexadecimal digits (an "0x" before them allowed) whose value fits in a byte.
    [[nodiscard]] bool scanHex(std::uint8_t& value, std::int32_t index = 0, bool scanToEnd = true) const;
    // A decimal number; the first ',' at or after the index reads as a decimal point.
    [[nodiscard]] bool scanFloat(double& value, std::int32_t index = 0, bool scanToEnd = true) const;

    [[nodiscard]] static bool scanInt64_8(const char* text, std::int64_t& value, bool scanToEnd = true);
    [[nodiscard]] static bool scanInt64_16(const char16_t* text, std::int64_t& value, bool scanToEnd = true);
    [[nodiscard]] static bool scanUInt64_8(const char* text, std::uint64_t& value, bool scanToEnd = true);
    [[nodiscard]] static bool scanUInt64_16(const char16_t* text, std::uint64_t& value, bool scanToEnd = true);
    [[nodiscard]] static bool scanHex8(const char* text, std::uint8_t& value, bool scanToEnd = true);
    [[nodiscard]] static bool scanHex16(const char16_t* text, std::uint8_t& value, bool scanToEnd = true);

    // Index of the first digit of the ASCII digits that end the text; -1 when it does not end in
    // a digit, or when width is not 0 and there are not exactly width of them.
    [[nodiscard]] std::int32_t getTrailingNumberIndex(std::int32_t width = 0) const;
    // The value of those digits, or the fallback when there are none or they do not fit.
    [[nodiscard]] std::int64_t getTrailingNumber(std::int64_t fallback) const;

protected:
    // Not public: assigning a view to a String through a reference to its base would make the
    // String free text it does not own.
    ConstString& operator=(const ConstString&) = default;

    static constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;
    static constexpr std::uint32_t kWideBit = 0x40000000;
    static constexpr std::uint32_t kReservedBit = 0x80000000;

    // The text in the given width as stored, or an empty text of that width when the view has the
    // other width or no text.
    [[nodiscard]] const char* storedText8() const;
    [[nodiscard]] const char16_t* storedText16() const;

    [[nodiscard]] const char* data8() const { return static_cast<const char*>(m_text); }
    [[nodiscard]] const char16_t* data16() const { return static_cast<const char16_t*>(m_text); }
    void setLength(std::int32_t length)
    {
        m_lengthAndFlags = (m_lengthAndFlags & ~kLengthMask) | std::uint32_t(length);
    }
    void setWide(bool wide)
    {
        m_lengthAndFlags = wide ? (m_lengthAndFlags | kWideBit) : (m_lengthAndFlags & ~kWideBit);
    }

    const void* m_text = nullptr;
    // Bits 0-29 length, bit 30 wide, bit 31 reserved (always 0, kept by every exchange).
    std::uint32_t m_lengthAndFlags = 0;
};

// The text hash of the framework's hash tables: h = (h * 64 + c) mod tableSize over the
// characters, 8-bit ones taken as signed bytes; 0 for a null text or a table size of 0.
[[nodiscard]] std::uint32_t hashString(const char* text, std::uint32_t tableSize);
[[nodiscard]] std::uint32_t hashString(const char16_t* text, std::uint32_t tableSize);
