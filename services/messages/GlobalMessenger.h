#pragma once

class FMessenger;

// The process's messenger, borrowed: it exists from the module's load, before any init procedure
// runs, to its unload, and is null from then on. Callers test for null. Creating the IMessenger
// class ID through the class registry hands out the same messenger.
//
// Threads: any.
[[nodiscard]] FMessenger* globalMessenger();
