#pragma once

#include "platform/PlatformApi.h"
#include "platform/TextCodec.h"

#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// The platform's string type: a sequence of UTF-16 units that texts are
// handed over in and read back from in any TextEncoding. Used by one thread at a time.
class PLATFORM_API PlatformString {
public:
    PlatformString() = default;
    explicit PlatformString(std::u16string units)
        : m_units(std::move(units))
    { }

    // A string of the bytes read in the encoding; null when they are not valid text in it.
    [[nodiscard]] static std::unique_ptr<PlatformString> createWithBytes(std::string_view bytes, TextEncoding encoding);

    // Appends the bytes read in the encoding; false, nothing appended, when they are not valid text.
    [[nodiscard]] bool appendBytes(std::string_view bytes, TextEncoding encoding);
    void appendUnits(std::u16string_view units) { m_units.append(units); }

    [[nodiscard]] std::u16string_view units() const { return m_units; }
    [[nodiscard]] std::size_t length() const { return m_units.size(); }

    // The text in the encoding, whole characters up to maxBytes; see encodeText.
    [[nodiscard]] std::optional<std::string> getBytes(
        TextEncoding encoding, Unrepresentable unrepresentable, std::size_t maxBytes) const
    {
        return encodeText(m_units, encoding, unrepresentable, maxBytes);
    }

private:
    std::u16string m_units;
};

} // namespace Platform
