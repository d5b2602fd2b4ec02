#pragma once

#include "attributes/preferences/FDefaults.h"
#include "core/text/String.h"

#include <cstdint>
#include <optional>

class FModuleBase;

namespace Services::detail {

// What tells whether a module's bundle changed since its cache group was written: the low 32 bits
// of the latest modification time (CmTime seconds) of the bundle folder and of its binary (a
// binary replaced in place does not touch the folder), and the bundle's version.
struct BundleStamp {
    // Nothing when the bundle's times cannot be read.
    std::optional<std::int32_t> lastModified;
    // Empty when the bundle has none.
    String version;

    [[nodiscard]] static BundleStamp of(const FModuleBase& module);
    // The group holds this time and, when the bundle has a version, this version.
    [[nodiscard]] bool isRecordedIn(const FDefaults& group) const;
    // Writes "LastModified" and, when the bundle has a version, "BundleVersion".
    void recordIn(FDefaults& group) const;
};

} // namespace Services::detail
