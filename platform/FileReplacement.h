#pragma once

#include "platform/PlatformApi.h"

namespace Platform {

// Puts the file at from in the place of the file at to in one step (rename), so that readers of
// to see either the old file or the new one, never a missing or half-written one; then syncs the
// folder so that the new name survives a crash. The caller has synced the file's content. 0 or
// the errno value of the rename (the folder sync is advice: its failure is not reported).
[[nodiscard]] PLATFORM_API int replaceFile(const char* from, const char* to);

} // namespace Platform
