#pragma once

#include <cstdint>

// What a list does with the reference to an object it is given: refers to it without a reference
// (None), takes over the caller's reference (Adopt) or adds one of its own (Share).
enum class AttributeOwnership : std::int32_t { None = 0, Adopt = 1, Share = 2 };
