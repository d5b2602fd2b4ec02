/*
 * Bytes are decoded by decodeText before a string is made or changed, so a failed decoding leaves
 * no half-built string and keeps existing units as they were.
 */
#include "platform/PlatformString.h"

namespace Platform {

std::unique_ptr<PlatformString> PlatformString::createWithBytes(std::string_view bytes, TextEncoding encoding)
{
    auto units = decodeText(bytes, encoding);
    if (!units)
        return nullptr;
    return std::make_unique<PlatformString>(std::move(*units));
}

bool PlatformString::appendBytes(std::string_view bytes, TextEncoding encoding)
{
    auto units = decodeText(bytes, encoding);
    if (!units)
        return false;
    m_units.append(*units);
    return true;
}

} // namespace Platform
