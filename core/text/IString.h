#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

// A text holder that can be read and written in either width (StringObject implements it).
// Used by one thread at a time.
class IString : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::IString;

    // Copy the zero-terminated text in; null empties the holder.
    virtual void setText8(const char* text) = 0;
    virtual void setText16(const char16_t* text) = 0;
    // The text in the asked width, converted in place with the system code page when the holder
    // has the other width. Valid until the next change of the holder; never null.
    virtual const char* text8() = 0;
    virtual const char16_t* text16() = 0;
    // Takes over a zero-terminated buffer from the C allocator (null: empty), freeing the old text.
    virtual void take(void* buffer, bool wide) = 0;
    [[nodiscard]] virtual bool isWide() const = 0;

protected:
    ~IString() = default;
};
