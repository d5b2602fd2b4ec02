#pragma once

#include "files/settings/IDefaultPool2.h"

// UTF-16 texts in a preference store. The two pairs are the same operations.
class IDefaultPool3 : public IDefaultPool2 {
public:
    static constexpr FUID iid = InterfaceIds::IDefaultPool3;

    virtual bool setWideString(const char* group, const char* key, const char16_t* text) = 0;
    virtual const char16_t* getWideString(const char* group, const char* key) = 0;
    virtual bool setWideStringAlt(const char* group, const char* key, const char16_t* text) = 0;
    virtual const char16_t* getWideStringAlt(const char* group, const char* key) = 0;

protected:
    ~IDefaultPool3() = default;
};
