#pragma once

#include <cstdint>
#include <optional>

// A resource-archive type code beyond the built-in ones ("ZPKF", "ZPK2", "ZPK3"), with the format
// version it stands for. Descriptions are kept process-wide in registration order and looked up
// first match first.
//
// Threads: register before archives are used; lookups are safe from any thread.
struct ArchiveFormatDesc {
    std::int32_t typeCode = 0;
    std::int16_t version = 0;
    // The code the writer uses for its version.
    bool isDefault = false;

    static void registerFormat(std::int32_t typeCode, std::int16_t version, bool isDefault);
    // The first description of the code.
    [[nodiscard]] static std::optional<ArchiveFormatDesc> findByCode(std::int32_t typeCode);
    // The first default description of the version.
    [[nodiscard]] static std::optional<ArchiveFormatDesc> findDefault(std::int16_t version);
};
