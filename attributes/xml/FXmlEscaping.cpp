// The escaping shared by the system's XML producers.

#include "attributes/xml/FXmlWriter.h"

#include "attributes/detail/XmlEntities.h"
#include "core/text/ConstString.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// An empty result means that the byte needs no entity, which includes the apostrophe.
std::string_view markupEntity(char byte)
{
    switch (byte) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    default:
        return {};
    }
}

bool putView(Buffer& buffer, std::string_view text)
{
    return buffer.put(text.data(), static_cast<std::uint32_t>(text.size()));
}

// What stands for the byte in the mode; empty when the byte is written as it is. Numeric
// references are formatted into the scratch space.
std::string_view referenceFor(std::uint8_t byte, FXmlWriter::EscapeMode mode, std::string& scratch)
{
    if (mode == FXmlWriter::EscapeMode::Markup)
        return markupEntity(static_cast<char>(byte));
    // The result may point into the scratch string, so it holds only until the next call;
    // appendEscaped writes it out before moving on.
    const std::string_view name = Attributes::detail::xmlEntityNameForByte(byte);
    if (!name.empty()) {
        scratch.assign("&").append(name).append(";");
        return scratch;
    }
    if (byte < 0x80)
        return {};
    // The longest reference, "&#xff;", takes 6 characters and a terminator, which fits in 8 bytes.
    char reference[8];
    const int length = std::snprintf(reference, sizeof reference, "&#x%x;", byte);
    scratch.assign(reference, std::size_t(length));
    return scratch;
}

} // namespace

// Unescaped bytes are collected into runs, each written with one put: "a<b" is written as "a",
// "&lt;" and "b". On failure, the parts already written stay in the buffer.
bool FXmlWriter::appendEscaped(Buffer& buffer, const char* text, EscapeMode mode)
{
    if (text == nullptr)
        return false;
    std::string scratch;
    const char* runStart = text;
    const char* cursor = text;
    for (; *cursor != 0; ++cursor) {
        const std::string_view reference = referenceFor(static_cast<std::uint8_t>(*cursor), mode, scratch);
        if (reference.empty())
            continue;
        const auto runBytes = static_cast<std::uint32_t>(cursor - runStart);
        if ((runBytes > 0 && !buffer.put(runStart, runBytes)) || !putView(buffer, reference))
            return false;
        runStart = cursor + 1;
    }
    const auto rest = static_cast<std::uint32_t>(cursor - runStart);
    return rest == 0 || buffer.put(runStart, rest);
}

bool FXmlWriter::appendEscapedUtf8(Buffer& buffer, const char16_t* text)
{
    if (text == nullptr)
        return false;
    std::u16string escaped;
    for (const char16_t* unit = text; *unit != 0; ++unit) {
        // The range test must come before the cast: U+0126 cut down to 8 bits would be 0x26 and
        // turn into "&amp;".
        const std::string_view entity = *unit < 0x80 ? markupEntity(static_cast<char>(*unit)) : std::string_view();
        if (entity.empty())
            escaped.push_back(*unit);
        else
            escaped.append(entity.begin(), entity.end());
    }
    if (escaped.empty())
        return true;
    // One UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
    // plus 1 for the terminator. "a<" becomes the 5 units of "a&lt;", so 16 bytes are reserved.
    // The 64-bit sum cannot wrap before it is compared with the limit.
    const std::uint64_t capacity = std::uint64_t(escaped.size()) * 3 + 1;
    if (buffer.fillSize() + capacity > Buffer::kMaxSize || !buffer.grow(std::uint32_t(buffer.fillSize() + capacity)))
        return false;
    const std::int32_t written = ConstString::convert16To8(reinterpret_cast<char*>(buffer.data() + buffer.fillSize()),
        escaped.c_str(), static_cast<std::int32_t>(capacity), CodePage::UTF8);
    if (written < 1)
        return false;
    // The terminator is part of the count but not of the content, so "a&lt;" reports 6 and adds 5.
    return buffer.setFillSize(buffer.fillSize() + std::uint32_t(written - 1));
}
