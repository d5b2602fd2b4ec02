#pragma once

#include "platform/PlatformApi.h"

#include <string>

// The architecture a shared object was built for, read from its ELF header: what decides whether
// a module can be loaded into this process at all. Callable from any thread.
namespace Platform {

// The name of the architecture of the shared object at the path: "x86_64", "i_386", "ppc",
// "ppc64" or "arm64". Empty when the file cannot be read or is not an ELF shared object
// (ET_DYN) in this machine's byte order whose class (32 or 64 bits) is the one its machine
// uses, or when its machine has no name here. Only the 64 header bytes are read.
[[nodiscard]] PLATFORM_API std::string sharedObjectArchitecture(const char* path);

// Whether the file holds every byte that the program headers of a shared object of this process's
// ELF class load from it. The loader maps a cut file's segments past its end, and touching those
// pages kills the process, so only a whole file may be handed to it. False when it cannot be read.
[[nodiscard]] PLATFORM_API bool sharedObjectIsWhole(const char* path);

// The name of the architecture this process runs on, as sharedObjectArchitecture names it.
[[nodiscard]] PLATFORM_API const char* runningArchitecture();

} // namespace Platform
