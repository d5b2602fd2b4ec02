#pragma once

#include <cstdint>

// The fixed-size form in which a file type crosses the path interface (IPath2): 76 bytes. The
// texts are 8-bit in the system code page and always zero-terminated within their field.
struct FileTypeRecord {
    static constexpr std::int32_t kDosExtensionBytes = 8;
    static constexpr std::int32_t kNameBytes = 64;

    std::uint32_t macType = 0; // native byte order
    char dosExtension[kDosExtensionBytes] = {};
    char name[kNameBytes] = {};
};

static_assert(sizeof(FileTypeRecord) == 76, "the record is shared with components and must keep its layout");
