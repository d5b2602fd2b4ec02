#include "services/components/FComponentDescription.h"

FComponentDescription::FComponentDescription(
    const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID& classId)
    : m_category(category)
    , m_name(name)
    , m_cardinality(cardinality)
    , m_create(create)
    , m_classId(classId)
{ }

IPtr<FUnknown> FComponentDescription::createInstance(FUnknown* context) const
{
    return adopt(m_create(context));
}
