#pragma once

#include <compare>
#include <cstdint>

// An interface or class ID in its raw form: the plain 16 bytes, in text order. Interfaces take and
// hand out IDs in this form; FUID converts to it implicitly.
using TUID = std::uint8_t[16];

// True when both raw IDs hold the same 16 bytes.
[[nodiscard]] bool iidEqual(const TUID& first, const TUID& second);

// A 16-byte class or interface ID. A plain value: copied freely, used by one thread at a time.
//
// The bytes are held in the order in which the text forms show them. The four 32-bit words of an
// ID are read big-endian from bytes 0-3, 4-7, 8-11 and 12-15, whatever the processor's order.
// An ID is valid when any byte is not zero; the all-zero ID means "no ID". IDs compare and order
// byte by byte as unsigned values.
class FUID {
public:
    static constexpr int kPlainTextSize = 33; // 32 digits and the terminating zero
    static constexpr int kBracedTextSize = 39; // "{8-4-4-4-12}" and the terminating zero
    static constexpr int kCodeTextSize = 136; // room for every source-code form

    constexpr FUID() = default;
    // Copies 16 raw bytes; null gives the all-zero ID.
    explicit FUID(const std::uint8_t* bytes);
    constexpr FUID(std::uint32_t word1, std::uint32_t word2, std::uint32_t word3, std::uint32_t word4)
    {
        fromWords(word1, word2, word3, word4);
    }
    constexpr FUID(const FUID&) = default;
    constexpr FUID& operator=(const FUID&) = default;
    // Virtual because objects that are also IDs derive from FUID.
    constexpr virtual ~FUID() { }

    // Fills the ID with random bytes carrying the version-4 and variant bits of a random UUID.
    // False, the ID unchanged, when the system gives no random bytes.
    [[nodiscard]] bool generate();

    [[nodiscard]] constexpr bool isValid() const
    {
        for (std::uint8_t byte : m_data)
            if (byte != 0)
                return true;
        return false;
    }

    FUID& assign(const FUID& other);
    // Copies 16 raw bytes; null gives the all-zero ID.
    FUID& assign(const std::uint8_t* bytes);

    constexpr void fromWords(std::uint32_t word1, std::uint32_t word2, std::uint32_t word3, std::uint32_t word4)
    {
        putWord(0, word1);
        putWord(4, word2);
        putWord(8, word3);
        putWord(12, word4);
    }
    void toWords(std::uint32_t& word1, std::uint32_t& word2, std::uint32_t& word3, std::uint32_t& word4) const;
    [[nodiscard]] std::uint32_t getLong1() const { return getWord(0); }
    [[nodiscard]] std::uint32_t getLong2() const { return getWord(4); }
    [[nodiscard]] std::uint32_t getLong3() const { return getWord(8); }
    [[nodiscard]] std::uint32_t getLong4() const { return getWord(12); }

    // Copies the 16 raw bytes into a buffer of at least 16 bytes.
    void toBytes(std::uint8_t* out) const;
    [[nodiscard]] constexpr const TUID& bytes() const { return m_data; }
    constexpr operator const TUID&() const { return m_data; }

    // Plain text form: 32 upper-case hexadecimal digits, byte 0 first, into a buffer of at least
    // kPlainTextSize bytes. A null buffer is left alone.
    void toString(char* buffer) const;
    // Parses exactly 32 hexadecimal digits of either case. False, the ID unchanged, for null text,
    // another length or any other character.
    [[nodiscard]] bool fromString(const char* text);

    // Braced form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into a buffer of at least kBracedTextSize
    // bytes. A null buffer is left alone.
    void toBracedString(char* buffer) const;
    // Parses the braced form: exactly 38 characters whose digit positions hold hexadecimal digits
    // of either case; the characters between the groups are not examined. False, the ID unchanged,
    // otherwise.
    [[nodiscard]] bool fromBracedString(const char* text);

    // Writes the ID as source code: form 0 "INLINE_UID (...)", 1 "DECLARE_UID (...)", 2 "FUID (...)",
    // any other "DECLARE_CLASS_IID (Interface, ...)", the four words as 0x%08X. The buffer needs
    // kCodeTextSize bytes; with a null buffer the text and a line end go to standard output.
    void printCode(char* buffer, int form) const;

    friend bool operator==(const FUID& first, const FUID& second) { return iidEqual(first, second); }
    friend std::strong_ordering operator<=>(const FUID& first, const FUID& second);

private:
    constexpr void putWord(int offset, std::uint32_t word)
    {
        m_data[offset] = static_cast<std::uint8_t>(word >> 24);
        m_data[offset + 1] = static_cast<std::uint8_t>(word >> 16);
        m_data[offset + 2] = static_cast<std::uint8_t>(word >> 8);
        m_data[offset + 3] = static_cast<std::uint8_t>(word);
    }
    [[nodiscard]] std::uint32_t getWord(int offset) const;

    TUID m_data {};
};
