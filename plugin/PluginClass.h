#pragma once

#include "core/base/FUID.h"
#include "services/components/PluginClassInfo.h"
#include "services/components/PluginFactoryInfo.h"

#include <cstdint>

namespace RemoteVUX {

// The records the plug-in's factory hands out: the module's maker and its one class, the device.
inline constexpr FUID kDeviceClassId { 0xF6650263, 0x74E64D5A, 0x9E90ACD1, 0x544C1198 };
inline constexpr const char* kVendor = "Tressvale";
inline constexpr const char* kDeviceCategory = "Device Class";
inline constexpr const char* kDeviceClassName = "Tressvale VUX Remote";
inline constexpr const char* kPluginVersion = "1.0.8";
// The factory offers 16-bit class records (PluginFactoryInfo::kUnicode) and asks to stay loaded once
// loaded (kNeverUnload): 24.
inline constexpr std::int32_t kFactoryFlags = PluginFactoryInfo::kUnicode | PluginFactoryInfo::kNeverUnload;
// The init procedures the first creation of the device runs (all the libraries declare).
inline constexpr std::uint32_t kInitPriorityLimit = 100;

// Zero-filled records with the texts above.
[[nodiscard]] PluginFactoryInfo pluginFactoryInfo();
[[nodiscard]] PluginClassInfo deviceClassInfo();

} // namespace RemoteVUX
