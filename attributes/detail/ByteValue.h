#pragma once

#include <cstdint>

class CmObject;

namespace Attributes::detail {

// The bytes of a byte value of an attribute set: the whole content of an FMemoryStream, the used
// bytes of a CmBuffer, the referred bytes of an FAttrBuffer (exact classes). False for any other
// object.
[[nodiscard]] bool bytesOf(CmObject& object, const void*& bytes, std::int64_t& sizeBytes);

} // namespace Attributes::detail
