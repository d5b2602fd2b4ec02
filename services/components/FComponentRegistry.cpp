#include "services/components/FComponentRegistry.h"

#include "core/base/Singleton.h"

#include <algorithm>

FComponentRegistry* FComponentRegistry::instance(bool create)
{
    return singletonInstance(s_instance, create);
}

FComponentRegistry* globalComponentRegistry()
{
    return FComponentRegistry::instance(true);
}

FComponentRegistry::~FComponentRegistry()
{
    uninstallComponentSource(this);
}

bool FComponentRegistry::registerComponent(
    const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID& classId)
{
    if (category == nullptr || *category == '\0' || name == nullptr || *name == '\0' || create == nullptr
        || !classId.isValid())
        return false;
    std::lock_guard locked(m_mutex);
    Category& classes = m_categories[category];
    const bool present = std::any_of(
        classes.begin(), classes.end(), [&](const auto& description) { return description->getClassId() == classId; });
    if (!present)
        classes.push_back(std::make_unique<FComponentDescription>(category, name, cardinality, create, classId));
    return true;
}

const FComponentRegistry::Category* FComponentRegistry::findCategory(const char* category) const
{
    if (category == nullptr)
        return nullptr;
    const auto found = m_categories.find(std::string_view(category));
    return found == m_categories.end() ? nullptr : &found->second;
}

std::int32_t FComponentRegistry::countComponents(const char* category) const
{
    std::lock_guard locked(m_mutex);
    const Category* classes = findCategory(category);
    return classes ? static_cast<std::int32_t>(classes->size()) : 0;
}

const FComponentDescription* FComponentRegistry::getDescription(const char* category, std::int32_t index) const
{
    std::lock_guard locked(m_mutex);
    const Category* classes = findCategory(category);
    if (classes == nullptr || index < 0 || std::size_t(index) >= classes->size())
        return nullptr;
    return (*classes)[std::size_t(index)].get();
}

bool FComponentRegistry::getClassId(const char* category, std::int32_t index, FUID& classId) const
{
    const FComponentDescription* description = getDescription(category, index);
    if (description)
        classId = description->getClassId();
    return description != nullptr;
}

IPtr<FUnknown> FComponentRegistry::createInstance(FUnknown* context, const char* category, std::int32_t index) const
{
    const FComponentDescription* description = getDescription(category, index);
    return description ? description->createInstance(context) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::createInstanceByClassID(FUnknown* context, const FUID& classId) const
{
    const FComponentDescription* match = nullptr;
    {
        std::lock_guard locked(m_mutex);
        for (const auto& [name, classes] : m_categories) {
            for (const auto& description : classes)
                if (description->getClassId() == classId) {
                    match = description.get();
                    break;
                }
            if (match)
                break;
        }
    }
    return match ? match->createInstance(context) : nullptr;
}
