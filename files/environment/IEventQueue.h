#pragma once

#include "core/base/IReference.h"

// The host's queue of user-interface events. Installed in the application environment; called on
// the main thread.
class IEventQueue : public Core::IReference {
public:
    // Handles the events waiting now; false when the application should stop what it is doing.
    [[nodiscard]] virtual bool processEvents() = 0;
};
