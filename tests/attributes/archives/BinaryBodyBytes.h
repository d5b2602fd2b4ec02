#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace TestSupport {

// Builds binary attribute bodies by hand, little-endian, field by field.
class BodyBytes {
public:
    BodyBytes& int32(std::int32_t value) { return raw(&value, 4); }
    BodyBytes& uint16(std::uint16_t value) { return raw(&value, 2); }
    BodyBytes& int64(std::int64_t value) { return raw(&value, 8); }
    BodyBytes& id(std::uint64_t value) { return raw(&value, 8); }
    BodyBytes& real(double value) { return raw(&value, 8); }
    // The 8-bit text field: length with the terminating zero, the bytes, the zero.
    BodyBytes& text8(std::string_view text)
    {
        int32(std::int32_t(text.size() + 1));
        m_bytes.append(text);
        m_bytes.push_back('\0');
        return *this;
    }
    // The UTF-16 text field, given as its UTF-8 bytes: length + 1 + 3, the bytes, zero, EF BB BF.
    BodyBytes& text16(std::string_view utf8)
    {
        int32(std::int32_t(utf8.size() + 4));
        m_bytes.append(utf8);
        m_bytes.append("\0\xEF\xBB\xBF", 4);
        return *this;
    }
    // An entry's name and kind.
    BodyBytes& entry(std::string_view name, std::uint16_t kind) { return text8(name).uint16(kind); }
    // An object entry's name, kind 2 and sub-type.
    BodyBytes& object(std::string_view name, std::uint16_t subType) { return entry(name, 2).uint16(subType); }
    // An object record's class name and ID; its state body follows.
    BodyBytes& record(std::string_view className, std::uint64_t objectId) { return text8(className).id(objectId); }
    BodyBytes& bytes(std::string_view more)
    {
        m_bytes.append(more);
        return *this;
    }

    [[nodiscard]] const std::string& str() const { return m_bytes; }

private:
    BodyBytes& raw(const void* value, std::size_t size)
    {
        m_bytes.append(static_cast<const char*>(value), size);
        return *this;
    }

    std::string m_bytes;
};

// "01 0A ff" -> the three bytes.
inline std::string fromHex(std::string_view hex)
{
    std::string bytes;
    int high = -1;
    for (char digit : hex) {
        const int value = digit >= '0' && digit <= '9' ? digit - '0'
            : digit >= 'a' && digit <= 'f'             ? digit - 'a' + 10
            : digit >= 'A' && digit <= 'F'             ? digit - 'A' + 10
                                                       : -1;
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(char(high << 4 | value));
            high = -1;
        }
    }
    return bytes;
}

} // namespace TestSupport
