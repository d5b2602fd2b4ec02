/*
 * Turns %XX escapes in a text back into characters. The work is done on UTF-8 bytes because one
 * character may be spread over several escapes: %C3%A9 gives two bytes that decode only as a pair.
 */
#include "files/paths/IUrlPath.h"

#include "core/detail/HexDigits.h"
#include "core/text/String.h"

#include <string>

bool unescapeUrlText(String& text)
{
    String utf8(text);
    if (!utf8.convertTo8Bit(CodePage::UTF8))
        return false;
    const std::string escaped(utf8.text8(), std::size_t(utf8.length()));
    std::string plain;
    plain.reserve(escaped.size());
    for (std::size_t index = 0; index < escaped.size(); ++index) {
        // Both digits must lie inside the text; a "%" without two hex digits after it is copied as
        // it stands, so "100%" stays "100%".
        const bool room = escaped[index] == '%' && index + 2 < escaped.size();
        const int high = room ? Core::detail::HexDigits::valueOf(escaped[index + 1]) : -1;
        const int low = room ? Core::detail::HexDigits::valueOf(escaped[index + 2]) : -1;
        if (high >= 0 && low >= 0) {
            plain.push_back(char(high * 16 + low));
            index += 2;
        } else {
            plain.push_back(escaped[index]);
        }
    }
    // A %00 would end the text early; such a text is refused, not cut.
    if (plain.find('\0') != std::string::npos)
        return false;
    String result;
    if (!result.fromUtf8(plain.c_str()))
        return false;
    text = result;
    return true;
}
