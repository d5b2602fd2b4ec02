#pragma once

#include "core/base/FUnknown.h"

// The translator as components reach it; its operations are ITranslator2's. The class registry
// hands out the process-wide translator by this ID.
class ITranslator : public FUnknown {
public:
    static constexpr FUID iid { 0xACA41C61, 0xEEA94EFE, 0x9C61A09F, 0xFC185D47 };

protected:
    ~ITranslator() = default;
};
