#pragma once

#include "core/base/IReference.h"

#include <cstdint>

class String;

namespace UI {

// The host's display of a long operation in progress. Installed in the application environment;
// called on the main thread. The meaning of the numbers belongs to the host that installs it.
class IWaitStatus : public Core::IReference {
public:
    // Shows the text; answers the host's number for this display (0 when it shows nothing).
    virtual std::int32_t beginWait(const String& text) = 0;
    // Progress of the display begun with that number.
    virtual void updateWait(std::int32_t waitId, std::int32_t progress) = 0;
    virtual void endWait(std::int32_t waitId) = 0;
};

} // namespace UI
