#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace TestSupport {

// Builds the little-endian bytes of an object archive by hand.
class ArchiveBytes {
public:
    ArchiveBytes& int32(std::int64_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(char(bits >> shift));
        return *this;
    }
    ArchiveBytes& int16(std::int16_t value)
    {
        const auto bits = static_cast<std::uint16_t>(value);
        m_bytes.push_back(char(bits));
        m_bytes.push_back(char(bits >> 8));
        return *this;
    }
    // The tag of a class not seen before, its name and version.
    ArchiveBytes& newClass(const char* name, std::int16_t version = 0)
    {
        int32(-1).int32(std::int64_t(std::strlen(name)) + 1);
        m_bytes.append(name, std::strlen(name) + 1);
        return int16(version);
    }
    ArchiveBytes& classReference(std::int32_t number) { return int32(0x80000000u | std::uint32_t(number)); }
    // The head of a CmArray record: growth step, mode, count.
    ArchiveBytes& arrayHead(std::int16_t mode, std::int32_t count) { return int32(10).int16(mode).int32(count); }
    // The head of a container record: mode, count.
    ArchiveBytes& containerHead(std::int16_t mode, std::int32_t count) { return int16(mode).int32(count); }

    [[nodiscard]] const std::string& str() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace TestSupport
