#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IPluginFactory;

// The component registry as other modules reach it: through the class registry, which creates
// this interface's ID as a class ID and answers the process's registry. Not reference counted.
//
// Threads: any thread.
class IComponentFactory : public FUnknown {
public:
    static constexpr FUID iid { 0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185 };

    // The number of classes in the category; 0 for an unknown or null category.
    [[nodiscard]] virtual std::int32_t countComponents(const char* category) = 0;
    // The name of the index-th class of the category as 8-bit text, borrowed (valid while the
    // class stays registered); null when there is none.
    [[nodiscard]] virtual const char* getComponentName(const char* category, std::int32_t index) const = 0;
    // A new plain instance, caller releases; null when there is no such class or it makes none.
    // Category "UID": the name is the class ID as 32 hexadecimal digits of either case, looked up
    // in every category. Any other category: the class of that name, case ignored.
    [[nodiscard]] virtual FUnknown* createComponent(const char* category, const char* name) = 0;
    // Gives back an instance createComponent made (the caller's reference); answers the remaining
    // count of what held it.
    virtual std::int32_t releaseComponent(FUnknown* instance) = 0;
    // Enters the classes of a factory that a module of the registry has loaded already: 0, or 2
    // when no module of the registry has it.
    [[nodiscard]] virtual std::int32_t registerFactory(IPluginFactory* factory, FUnknown* locationProvider) = 0;

protected:
    ~IComponentFactory() = default;
};
