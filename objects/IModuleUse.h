#pragma once

#include <cstdint>

// The use count of a loaded module, which the module loader keeps so that a module stays loaded
// while objects made from its code exist. The module loader implements it.
//
// Threads: any thread.
class IModuleUse {
public:
    // One use more; answers the new count.
    virtual std::int32_t addUse() = 0;
    // One use less; at zero the module unloads some time later. Answers the new count.
    virtual std::int32_t releaseUse() = 0;

protected:
    ~IModuleUse() = default;
};
