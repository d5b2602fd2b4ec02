#pragma once

#include "core/base/FUID.h"

// IDs of the framework's interfaces that are declared elsewhere; each such interface takes its
// `static constexpr FUID iid` from here. FUnknown, IDependent, IUpdateHandler and IUpdateManager
// carry theirs in their own headers; the FObject ID is made at random when the module loads
// (FObject::iid).
namespace InterfaceIds {

inline constexpr FUID IString { 0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF };
inline constexpr FUID IStringResult { 0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8 };
inline constexpr FUID IPersistentState { 0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829 };
inline constexpr FUID IAttributes { 0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58 };
inline constexpr FUID IAttributes2 { 0x1382126A, 0xFECA4871, 0x97D52A45, 0xB042AE99 };
inline constexpr FUID ICopyable { 0xD45406B9, 0x3A2D4443, 0x9DAD9BA9, 0x85A1454B };
inline constexpr FUID ISizeableStream { 0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F };
inline constexpr FUID IDefaultPool { 0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC };
inline constexpr FUID IDefaultPool2 { 0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13 };
inline constexpr FUID IDefaultPool3 { 0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4 };

} // namespace InterfaceIds
