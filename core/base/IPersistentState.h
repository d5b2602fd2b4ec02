#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

class IAttributes;

// A component whose class and state can be saved and made again: the class ID names what to
// create, the state goes into and comes from an attribute set. Results are kResultOk on success.
// Threads: as the component allows.
class IPersistentState : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::IPersistentState;

    // Fills the 16-byte class ID of the object.
    [[nodiscard]] virtual ResultCode getClassID(TUID& classId) = 0;
    // Writes the state into the set (borrowed for the call).
    [[nodiscard]] virtual ResultCode saveState(IAttributes* attributes) = 0;
    // Reads the state from the set (borrowed for the call).
    [[nodiscard]] virtual ResultCode loadState(IAttributes* attributes) = 0;

protected:
    ~IPersistentState() = default;
};
