#pragma once

#include <vector>

namespace Attributes::detail {

// Whether an archive reader may make an object of the named class: the name must be a class
// record's own (never a class ID) whose create function is that of an allowed class, so that an
// alias of an allowed class is allowed.
[[nodiscard]] bool isAllowedClass(const char* className, const std::vector<const char*>& allowed);

} // namespace Attributes::detail
