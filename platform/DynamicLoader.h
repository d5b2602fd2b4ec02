#pragma once

#include "platform/PlatformApi.h"

#include <string>

namespace Platform {

// The system's loader of shared objects (dlopen and its relatives). Callable from any thread.
// Handles are the loader's own, counted by it: every successful openSharedObject is matched by
// one closeSharedObject, and the object leaves memory when its last handle is closed.

// Loads the file with every symbol bound at once and kept to itself (not offered to objects
// loaded later). A path without '/' is searched in the loader's standard places. Null on failure.
[[nodiscard]] PLATFORM_API void* openSharedObject(const char* path);
// Why the last openSharedObject or findSharedObjectSymbol of the calling thread failed, as the
// loader tells it; empty when it has nothing to tell. Reading it clears it.
[[nodiscard]] PLATFORM_API std::string takeLoaderError();
// Null handles are ignored.
PLATFORM_API void closeSharedObject(void* handle);
// The address of the exported symbol, or null when the object does not export it.
[[nodiscard]] PLATFORM_API void* findSharedObjectSymbol(void* handle, const char* name);
// The file that holds the code or data at the address (the program's own file for its main
// executable), as an absolute path of bytes; empty when the loader cannot tell.
[[nodiscard]] PLATFORM_API std::string sharedObjectFileOf(const void* address);

} // namespace Platform
