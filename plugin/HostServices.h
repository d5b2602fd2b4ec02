#pragma once

class IHostClasses;
class IUpdateHandler;

namespace RemoteVUX {

// The host's services the device obtains at initialize and hands to every adapter it makes:
// the host's class maker and its update handler. Both are borrowed from the device, which holds
// their references (set at initialize, cleared at terminate); null outside that span or after the
// module unloaded.
//
// Threads: set and cleared on the main thread; read from any thread while the device is
// initialized.
[[nodiscard]] IHostClasses* hostClasses();
[[nodiscard]] IUpdateHandler* hostUpdateHandler();

void setHostClasses(IHostClasses* classes);
void setHostUpdateHandler(IUpdateHandler* handler);

} // namespace RemoteVUX
