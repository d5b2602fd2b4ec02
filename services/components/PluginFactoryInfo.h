#pragma once

#include <cstddef>
#include <cstdint>

// What a component module's plug-in factory tells about itself: its maker and how its classes
// are to be treated. A plain byte layout shared with modules built elsewhere; texts are 8-bit,
// zero-terminated inside their field.
struct PluginFactoryInfo {
    static constexpr std::size_t kVendorSize = 64;
    static constexpr std::size_t kUrlSize = 256;
    static constexpr std::size_t kEmailSize = 128;

    // Flag bits.
    // The classes may not be taken from the module cache: the module is asked every time.
    static constexpr std::int32_t kClassesDiscardable = 1 << 0;
    // The module stays loaded once loaded.
    static constexpr std::int32_t kNeverUnload = 1 << 3;
    // The factory offers its class records in UTF-16 (IPluginFactory3).
    static constexpr std::int32_t kUnicode = 1 << 4;

    char vendor[kVendorSize];
    char url[kUrlSize];
    char email[kEmailSize];
    std::int32_t flags;
};

static_assert(sizeof(PluginFactoryInfo) == 452);
static_assert(offsetof(PluginFactoryInfo, url) == 64);
static_assert(offsetof(PluginFactoryInfo, email) == 320);
static_assert(offsetof(PluginFactoryInfo, flags) == 448);
