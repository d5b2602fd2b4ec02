#pragma once

#include "core/base/FUID.h"

#include <cstdint>

class FStream;

// The four type-code characters as the int32 they read as, little-endian.
constexpr std::int32_t resourceTypeCode(const char (&text)[5])
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0]))
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24);
}

// The fixed-size record at the very end of a resource archive: the engine's class ID (from
// version 2 on), the directory's byte length and record count, the trailer's own size and the
// type code that names the format version. All integers little-endian.
struct ResourceTrailer {
    static constexpr std::int32_t kTypeVersion1 = resourceTypeCode("ZPKF");
    static constexpr std::int32_t kTypeVersion2 = resourceTypeCode("ZPK2");
    static constexpr std::int32_t kTypeVersion3 = resourceTypeCode("ZPK3");
    static constexpr std::int32_t kEngineIdBytes = 32;
    static constexpr std::int32_t kSizeVersion1 = 16;
    static constexpr std::int32_t kSizeWithEngine = 48;

    char engineId[kEngineIdBytes] = {};
    std::int32_t directorySize = 0;
    std::int32_t entryCount = 0;
    std::int32_t trailerSize = 0;
    std::int32_t type = 0;

    // Sets trailer size and type code for the version, the counts, and clears the engine ID.
    void init(std::int16_t version, std::int32_t entries, std::int32_t directoryBytes);
    // Reads the trailer at the end of the stream: the type code from its last four bytes, then
    // the fields from sizeForVersion bytes before the end. False for an unknown type code or a
    // short read.
    [[nodiscard]] bool read(FStream& stream);
    // Writes the fields at the stream's position (the engine ID only for versions with one).
    // False when a byte was not written.
    [[nodiscard]] bool write(FStream& stream) const;

    [[nodiscard]] static std::int32_t sizeForVersion(std::int16_t version);
    // The first registered default code of the version, else the built-in code.
    [[nodiscard]] static std::int32_t typeForVersion(std::int16_t version);
    // 1, 2 or 3 for the built-in codes, a registered code's version, else 0.
    [[nodiscard]] static std::int16_t versionOf(std::int32_t type);
    [[nodiscard]] static bool isKnownType(std::int32_t type) { return versionOf(type) != 0; }

    // The version has an engine ID and its 32 characters name a valid ID.
    [[nodiscard]] bool hasEngine() const;
    // False when the characters do not parse.
    [[nodiscard]] bool getEngineID(FUID& id) const;
    void setEngineID(const FUID& id);
};
