#pragma once

#include <cstdint>

// The layout of the binary attribute body: the sub-types of an object entry, and the fewest bytes
// an entry and a text field take (for bounding counts by what a stream has left).
namespace Attributes::detail {

constexpr std::uint16_t kOwnerObjects = 1;
constexpr std::uint16_t kIntList = 2;
constexpr std::uint16_t kFloatList = 3;
constexpr std::uint16_t kStringList = 4;
constexpr std::uint16_t kSubList = 5;
constexpr std::uint16_t kNestedSet = 6;
constexpr std::uint16_t kBytes = 7;
constexpr std::uint16_t kOwnerObject = 8;
constexpr std::uint16_t kRecord = 20;
constexpr std::uint16_t kReference = 21;
constexpr std::uint16_t kUtf8StringList = 41;
constexpr std::uint16_t kMadeObjects = 101;
constexpr std::uint16_t kMadeObject = 108;
constexpr std::uint16_t kObjectList = 201;

constexpr std::int64_t kMinEntryBytes = 4 + 2;
constexpr std::int64_t kMinTextBytes = 4;

} // namespace Attributes::detail
