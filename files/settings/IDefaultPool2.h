#pragma once

#include "files/settings/IDefaultPool.h"

// Objects in a preference store.
class IDefaultPool2 : public IDefaultPool {
public:
    static constexpr FUID iid = InterfaceIds::IDefaultPool2;

    // Takes over the caller's reference; null removes the value.
    virtual bool setObject(const char* group, const char* key, FUnknown* object) = 0;
    // Borrowed; null for an absent value or one that is no object.
    virtual FUnknown* getObject(const char* group, const char* key) = 0;

protected:
    ~IDefaultPool2() = default;
};
