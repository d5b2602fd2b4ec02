#pragma once

#include <vector>

namespace Attributes {

// Whether a reader of outside data may make an object of the named class: the name must be a class
// record's own (never a class ID) whose create function is that of an allowed class, so that an
// alias of an allowed class is allowed. Every reader that creates objects by a class name it was
// sent (archives, message decoders) asks this with its own list of value classes.
[[nodiscard]] bool isAllowedClass(const char* className, const std::vector<const char*>& allowed);

} // namespace Attributes
