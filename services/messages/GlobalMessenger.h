#pragma once

class FMessenger;

// The process's messenger, borrowed: made on the first call (core/base/Singleton.h's plain process
// objects) and gone at the module's unload, null from then on. Callers test for null. Creating the IMessenger
// class ID through the class registry hands out the same messenger.
//
// Threads: any.
[[nodiscard]] FMessenger* globalMessenger();
