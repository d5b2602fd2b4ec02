#pragma once

#include "core/base/FUID.h"
#include "core/streaming/IBStream.h"

// The interface IDs of the host plug-in interfaces, defined once for the module. Each interface
// that the plug-in, its host or its components answer or ask for takes its `iid` from here.
//
// IPluginBase carries a value of this project's own until the host's value is supplied; the
// plug-in factory and setup-view interfaces get theirs with their declarations.
namespace HostInterfaceIds {

// Initialize and terminate of a component that runs for a while.
inline constexpr FUID IPluginBase { 0x5D3F1C84, 0x9A2B4E67, 0xB1C80F3E, 0x27D4A691 };
// The byte stream handed to components and the host (declared with the stream base).
inline constexpr FUID IBStream = ::IBStream::iid;
// The value interfaces of typed values, each extending the one before.
inline constexpr FUID IParameter { 0xA009BE6E, 0xDD754DCA, 0xB927D8C8, 0x4A9E5AB5 };
inline constexpr FUID IValue { 0x2E61B9C2, 0xAB2F47C9, 0x9CFB458B, 0xDB6E4E1F };
inline constexpr FUID IValue2 { 0xF9EAE1EF, 0x63734416, 0x856041B3, 0x8BF8BB15 };
inline constexpr FUID IStringRepresentationTarget { 0x12DEC1ED, 0x2E634D77, 0x976DD55B, 0x472A38FF };
inline constexpr FUID IFloatValue { 0x5FAA79E6, 0x1AD74E60, 0x83C7F1E3, 0x8AEB62CA };
inline constexpr FUID IStringList { 0xD96D547F, 0xA0C44C71, 0xB6293249, 0x0B911ACD };
inline constexpr FUID IValueEditListener { 0xFD4E5827, 0xC8984306, 0xB49DF0B7, 0x8A80AF22 };
inline constexpr FUID IValueTransformTarget { 0xACA107D0, 0xC45E49F8, 0xA7D3B51B, 0xAB303194 };
// Messages to plug-in targets.
inline constexpr FUID IMessageReceiver { 0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03 };
// Text output to the console, from any thread.
inline constexpr FUID IConsole { 0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7 };

} // namespace HostInterfaceIds
