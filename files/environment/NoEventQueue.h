#pragma once

#include "core/base/Reference.h"
#include "files/environment/IEventQueue.h"

// Has no events: the application environment's event queue until a host installs its own.
class NoEventQueue final : public Core::Reference<IEventQueue> {
public:
    [[nodiscard]] bool processEvents() override { return true; }
};
