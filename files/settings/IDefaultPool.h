#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

#include <cstdint>

// A preference store as components see it: typed values by group name and value name, both 8-bit
// texts. Every call takes the group first and makes it when it is missing, reads included; false
// (or null) means the group could not be had (a null or empty name, a closed store) or, for
// reads, that the value is absent (the out-value is then left alone). Texts handed out are
// borrowed from the store. The preference layer implements it; creating this interface's ID
// through the class registry gives the application's own store.
//
// Threads: the main thread.
class IDefaultPool : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::IDefaultPool;

    virtual bool setInt(const char* group, const char* key, std::int32_t value) = 0;
    virtual bool getInt(const char* group, const char* key, std::int32_t* value) = 0;
    virtual bool setFloat(const char* group, const char* key, double value) = 0;
    virtual bool getFloat(const char* group, const char* key, double* value) = 0;
    virtual bool setString(const char* group, const char* key, const char* text) = 0;
    virtual const char* getString(const char* group, const char* key) = 0;

protected:
    ~IDefaultPool() = default;
};
