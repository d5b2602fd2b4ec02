#pragma once

#include "core/base/FUnknown.h"

// The receiving side of change notification: told by the update handler that an object it
// depends on changed. The message is the sender's: kMessageChanged, kMessageDestroyed (the object
// is being destroyed; the handler then does not call back into it) or kMessageWillDestroy.
class IDependent : public FUnknown {
public:
    static constexpr FUID iid { 0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E };

    static constexpr std::int32_t kMessageChanged = 1;
    static constexpr std::int32_t kMessageDestroyed = 2;
    static constexpr std::int32_t kMessageWillDestroy = 3;

    // Called on the thread that reported the change; changedUnknown is borrowed.
    virtual void update(FUnknown* changedUnknown, std::int32_t message) = 0;

protected:
    ~IDependent() = default;
};
