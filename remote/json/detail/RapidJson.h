#pragma once

// The JSON engine's headers. Its stacks start out without memory and add their first push's size
// to a null pointer before allocating, which clang's undefined-behaviour checks report although
// the sum is only compared; those checks are left out of the engine's own functions.

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif

#include <rapidjson/reader.h>
#include <rapidjson/stream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#if defined(__clang__)
#pragma clang attribute pop
#endif
