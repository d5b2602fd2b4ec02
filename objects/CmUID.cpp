/*
 * Gives a 16-byte ID its object behaviour and its text forms. Archives and attribute sets both
 * store the hexadecimal digits, but reading differs: readFrom uses the lenient parseText,
 * restoreAttributes the checking fromString. parseText and fromBase32 build the result in a local
 * TUID and assign it at the end, so the ID changes in one step.
 */
#include "objects/CmUID.h"

#include "core/detail/HexDigits.h"
#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace {

constexpr const char* kGuidName = "GUID";
constexpr int kBits = 128;
constexpr int kBase32Characters = 26;

const CmUID* asUID(const CmObject* object)
{
    return dynamic_cast<const CmUID*>(object);
}

} // namespace

const MetaClass CmUID::kMetaClass("CmUID", &createCmObject<CmUID>, nullptr, &CmObject::kMetaClass);

bool CmUID::isEqual(const CmObject* other) const
{
    const CmUID* id = asUID(other);
    return id && *id == *this;
}

std::int32_t CmUID::compare(const CmObject* other) const
{
    const CmUID* id = asUID(other);
    if (!id)
        return CmObject::compare(other);
    const auto order = *this <=> *id;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::uint32_t CmUID::hash(std::uint32_t tableSize) const
{
    // Guards the modulo below against division by zero.
    if (tableSize == 0)
        return 0;
    const std::string_view bytesView(reinterpret_cast<const char*>(bytes()), sizeof(TUID));
    // std::hash promises equal results only within one run of the program, so this value must not
    // be stored.
    return static_cast<std::uint32_t>(std::hash<std::string_view> {}(bytesView) % tableSize);
}

bool CmUID::readFrom(IObjectArchive& archive)
{
    const auto text = archive.getStreamer().readSizedString8();
    if (!text)
        return false;
    // Odd characters in the record do not fail the read; parseText turns them into zero halves.
    parseText(text.get());
    return true;
}

bool CmUID::writeTo(IObjectArchive& archive) const
{
    char text[kPlainTextSize];
    toString(text);
    return archive.getStreamer().writeSizedString8(text);
}

bool CmUID::storeAttributes(IAttributeSet& attributes) const
{
    String text;
    toString(text);
    return text.convertTo16Bit() && attributes.setText(kGuidName, text);
}

bool CmUID::restoreAttributes(IAttributeSet& attributes)
{
    String text;
    return attributes.getText(kGuidName, text) && fromString(text.text8());
}

IPtr<CmObject> CmUID::clone() const
{
    return makeObject<CmUID>(*this);
}

void CmUID::toString(String& text) const
{
    char digits[kPlainTextSize];
    toString(digits);
    text.assign(digits);
}

void CmUID::parseText(const char* text)
{
    if (!text)
        return;
    TUID parsed;
    // Starting from the current bytes lets a short text replace only the front: "AB" sets byte 0
    // to 0xAB and keeps the other 15.
    toBytes(parsed);
    for (int byte = 0; byte < int(sizeof(TUID)) && text[0] != '\0'; ++byte, text += 2) {
        const int high = Core::detail::HexDigits::valueOf(text[0]);
        const int low = Core::detail::HexDigits::valueOf(text[1]);
        parsed[byte] = static_cast<std::uint8_t>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
        // The text ended inside a pair, so "A" gives 0xA0. Without this stop the step of two would
        // jump over the terminating zero.
        if (text[1] == '\0')
            break;
    }
    assign(parsed);
}

void CmUID::toBase32(char* buffer) const
{
    if (!buffer)
        return;
    constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    for (int character = 0; character < kBase32Characters; ++character) {
        int value = 0;
        for (int bit = 0; bit < 5; ++bit) {
            const int index = character * 5 + bit;
            // 26 characters offer 130 bits, so indexes 128 and 129 are skipped. For bytes 0x21,
            // 0x00 the set bits 0 and 5 each become the lowest bit of a character, giving "11".
            if (index < kBits && (bytes()[index / 8] >> (index % 8)) & 1)
                value |= 1 << bit;
        }
        buffer[character] = kDigits[value];
    }
    buffer[kBase32Characters] = '\0';
}

bool CmUID::fromBase32(const char* text)
{
    // strnlen looks at no more than 26 characters; a longer text is accepted and its tail ignored.
    if (!text || strnlen(text, kBase32Characters) < std::size_t(kBase32Characters))
        return false;
    TUID parsed {};
    for (int character = 0; character < kBase32Characters; ++character) {
        const int code = static_cast<unsigned char>(text[character]);
        // 'V' gives 86 - 55 = 31 and '7' gives 55 - 48 = 7. The mask keeps five bits, so 'a' (42)
        // comes out as 10, just like 'A'.
        const int value = (code > 64 ? code - 55 : code - 48) & 0x1F;
        for (int bit = 0; bit < 5; ++bit) {
            const int index = character * 5 + bit;
            // The index test also keeps the last character's two spare bits from being written
            // past the 16 bytes.
            if (index < kBits && (value >> bit) & 1)
                parsed[index / 8] = static_cast<std::uint8_t>(parsed[index / 8] | (1 << (index % 8)));
        }
    }
    assign(parsed);
    return true;
}
