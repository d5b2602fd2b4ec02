/*
 * Builds the factory and class records from the header's constants, starting from zeroed
 * structures so that fields not set here stay zero.
 */
#include "plugin/PluginClass.h"

#include <algorithm>
#include <cstring>

namespace RemoteVUX {

namespace {

// Zero-filled after the text, cut at the field's size.
template <std::size_t Size> void copyText(char (&field)[Size], const char* text)
{
    std::memset(field, 0, Size);
    // One byte is kept for the terminator: a ten-character text in an eight-byte field keeps
    // seven. The text must not be null.
    std::memcpy(field, text, std::min(std::strlen(text), Size - 1));
}

} // namespace

PluginFactoryInfo pluginFactoryInfo()
{
    PluginFactoryInfo info {};
    copyText(info.vendor, kVendor);
    info.flags = kFactoryFlags;
    return info;
}

PluginClassInfo deviceClassInfo()
{
    PluginClassInfo info {};
    kDeviceClassId.toBytes(info.classId);
    info.cardinality = 1;
    copyText(info.category, kDeviceCategory);
    copyText(info.name, kDeviceClassName);
    info.classFlags = 0;
    copyText(info.version, kPluginVersion);
    return info;
}

} // namespace RemoteVUX
