#pragma once

#include "platform/Bundle.h"

#include <memory>

// The bundle of the module that holds this code: the folder three levels above the module's file
// (NAME.bundle/Contents/Linux/NAME.so). Found once per process; null when the loader cannot tell
// the module's file, and for good after releaseOwnBundle. Callable from any thread; a caller's
// pointer stays valid after a release.
[[nodiscard]] std::shared_ptr<const Platform::Bundle> getOwnBundle();

// Drops the bundle for good (module unload); getOwnBundle answers null afterwards.
void releaseOwnBundle();
