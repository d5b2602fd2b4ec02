#pragma once

#include "core/base/FUnknown.h"

// The first form of the named-value list interface; IAttributeList2 holds its operations. Its ID
// also names the list class in the class registry.
class IAttributeList : public FUnknown {
public:
    static constexpr FUID iid { 0xE72A95FB, 0xCBBC460E, 0xB8DEDE53, 0x82F79F25 };

protected:
    ~IAttributeList() = default;
};
