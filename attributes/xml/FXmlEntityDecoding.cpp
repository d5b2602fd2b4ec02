// Replacing character and entity references by bytes.

#include "attributes/xml/FXmlParser.h"

#include "attributes/detail/XmlEntities.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace {

using Attributes::detail::EntityColumn;

// Letters count only in base 16: 'b' gives 11 there and nothing in base 10, which makes the caller
// reject the whole number.
std::optional<std::uint32_t> digitValue(char digit, std::uint32_t base)
{
    std::uint32_t value = 0;
    if (digit >= '0' && digit <= '9')
        value = std::uint32_t(digit - '0');
    else if (base == 16 && digit >= 'a' && digit <= 'f')
        value = std::uint32_t(digit - 'a' + 10);
    else if (base == 16 && digit >= 'A' && digit <= 'F')
        value = std::uint32_t(digit - 'A' + 10);
    else
        return std::nullopt;
    return value;
}

// Only the byte values are references here: a number above 255 (or one too long to read) stays
// text rather than turning into some other byte.
std::optional<std::uint8_t> numberedByte(std::string_view digits, std::uint32_t base)
{
    // "&#;" and "&#x;" arrive here without digits and stay text.
    if (digits.empty())
        return std::nullopt;
    std::uint32_t number = 0;
    for (char digit : digits) {
        const auto value = digitValue(digit, base);
        if (!value)
            return std::nullopt;
        number = number * base + *value;
        // Testing after every digit keeps the number at 255 or less before the next
        // multiplication, so a digit string of any length cannot overflow. "300" goes 3, 30, 300
        // and is refused at the last step, while leading zeros do no harm.
        if (number > 0xFF)
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(number);
}

// The byte the text between "&" and ";" stands for; nothing for one that is left as it is.
std::optional<std::uint8_t> referencedByte(std::string_view reference, bool latin1)
{
    std::optional<std::uint8_t> byte;
    // The longer prefix has to be tried first, since "#x41" also starts with "#" and would fail as
    // a decimal number at the 'x'. Here it gives 4 * 16 + 1 = 65, the letter A.
    if (reference.starts_with("#x"))
        byte = numberedByte(reference.substr(2), 16);
    else if (reference.starts_with("#"))
        byte = numberedByte(reference.substr(1), 10);
    else
        byte = Attributes::detail::findXmlEntity(reference, latin1 ? EntityColumn::Latin1 : EntityColumn::MacRoman);
    // A zero byte would cut the zero-terminated text short, so "&#0;" is left as written.
    if (byte == std::uint8_t(0))
        return std::nullopt;
    return byte;
}

bool isWhiteSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

// Reads ahead and writes behind in the same buffer: the output never overtakes the input. The
// position of the next ";" is kept, so a text full of "&" is still read once.
bool FXmlParser::decodeEntities(char* text, bool* nonAsciiOut, bool latin1)
{
    if (text == nullptr)
        return true;
    const char* end = text + std::strlen(text);
    const char* in = text;
    char* out = text;
    const char* semicolon = nullptr;
    while (in < end) {
        if (*in != '&') {
            *out++ = *in++;
            continue;
        }
        // A semicolon still ahead is used again. In "&b&lt;" the first "&" tries "b&lt", which is
        // no reference, and is copied alone; the second one tries "lt" against the same semicolon.
        if (semicolon == nullptr || semicolon <= in) {
            semicolon = static_cast<const char*>(std::memchr(in + 1, ';', static_cast<std::size_t>(end - in - 1)));
            // Without a semicolon ahead no later reference can be complete, so the rest, this "&"
            // included, is moved as one block below.
            if (semicolon == nullptr)
                break;
        }
        const auto byte
            = referencedByte(std::string_view(in + 1, static_cast<std::size_t>(semicolon - in - 1)), latin1);
        if (!byte) {
            *out++ = *in++;
            continue;
        }
        *out++ = static_cast<char>(*byte);
        if (*byte >= 0x80 && nonAsciiOut != nullptr)
            *nonAsciiOut = true;
        in = semicolon + 1;
    }
    // The two ranges may overlap, hence memmove. After a full pass nothing is left to move and
    // only the terminator is written: "a&#65;b" ends as "aAb".
    std::memmove(out, in, static_cast<std::size_t>(end - in));
    out[end - in] = 0;
    return true;
}

std::int32_t FXmlParser::normalizeText(char* out, const char* text, std::int32_t length)
{
    constexpr std::int32_t kLongestReference = 10;
    if (out == nullptr || text == nullptr || length <= 0)
        return 0;
    // The options must be read before anything is written. Each step writes at most one byte and
    // consumes at least one, so the output fits in length bytes after this one.
    const std::uint8_t options = static_cast<std::uint8_t>(out[0]);
    char* write = out + 1;
    bool atLineStart = true;
    std::int32_t i = 0;
    while (i < length) {
        const char byte = text[i];
        if (byte == '\r' || byte == '\n') {
            *write++ = (options & kLineEndsAsBlanks) != 0 ? ' ' : '\n';
            ++i;
            // Any two adjacent line end bytes count as one line end, not only CR LF: "\n\n" gives
            // one and "\n\n\n" gives two.
            if (i < length && (text[i] == '\r' || text[i] == '\n'))
                ++i;
            atLineStart = true;
            continue;
        }
        if (atLineStart && (byte == ' ' || byte == '\t')) {
            ++i;
            continue;
        }
        atLineStart = false;
        if (byte == '&' && (options & kDecodeReferences) != 0) {
            // The search gives up at white space, at the end of the text or once more than 10
            // bytes lie behind the "&", so a text full of "&" costs a bounded number of steps for
            // each. In "&#x41;" it stops 5 bytes on, with 4 bytes between.
            std::int32_t close = i + 1;
            while (close < length && close - i - 1 <= kLongestReference && text[close] != ';'
                && !isWhiteSpace(text[close]))
                ++close;
            if (close < length && text[close] == ';' && close - i - 1 <= kLongestReference) {
                const auto replaced = referencedByte(std::string_view(text + i + 1, std::size_t(close - i - 1)), false);
                if (replaced) {
                    *write++ = static_cast<char>(*replaced);
                    i = close + 1;
                    continue;
                }
            }
        }
        *write++ = byte;
        ++i;
    }
    return static_cast<std::int32_t>(write - (out + 1));
}
