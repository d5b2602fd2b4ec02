#pragma once

namespace Services {

// One pass of the main thread's timer, the only place that delivers the libraries' queued work:
// the update handler's deferred changes, then the messages posted to the process's messenger,
// then the deferred changes once more (those that the messages' handlers deferred), so that a
// change made by a message reaches its dependents in the same pass. Whatever is deferred or
// posted during the pass waits for the next one. Does nothing for a part that was never made or
// has gone with the module.
//
// Threads: the main thread only (the one that owns the messenger's delivery), or whichever
// thread stands in for it, such as a test's or a tool's loop.
void runMainThreadPass();

} // namespace Services
