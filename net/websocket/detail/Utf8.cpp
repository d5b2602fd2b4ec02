/*
 * Checks bytes one sequence at a time: the lead byte sets how many bytes follow and the lowest
 * code point that length may carry.
 */
#include "net/websocket/detail/Utf8.h"

namespace Net::detail {

bool isValidUtf8(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t lead = bytes[i++];
        if (lead < 0x80)
            continue;
        std::size_t following = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t lowest = 0;
        if ((lead & 0xE0) == 0xC0) {
            following = 1;
            codePoint = lead & 0x1F;
            lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            following = 2;
            codePoint = lead & 0x0F;
            lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            following = 3;
            codePoint = lead & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        // i never exceeds count, so this subtraction cannot wrap.
        if (count - i < following)
            return false;
        for (std::size_t k = 0; k < following; ++k) {
            const std::uint8_t next = bytes[i++];
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below 0x80, and fails as overlong.
        if (codePoint < lowest || codePoint > 0x10FFFF)
            return false;
    }
    return true;
}

} // namespace Net::detail
