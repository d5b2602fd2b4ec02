#pragma once

#include "core/base/Reference.h"
#include "files/environment/IWaitStatus.h"

namespace UI {

// Shows nothing: the application environment's wait status until a host installs its own.
class NoWaitStatus final : public Core::Reference<IWaitStatus> {
public:
    std::int32_t beginWait(const String&) override { return 0; }
    void updateWait(std::int32_t, std::int32_t) override { }
    void endWait(std::int32_t) override { }
};

} // namespace UI
