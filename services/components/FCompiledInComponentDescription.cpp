/*
 * Creates instances through a function that returns a plain interface, not a library object. The
 * base class receives no create function, so both creation methods are replaced here and call the
 * stored one with the stored user data. A missing function or a null result gives an empty
 * pointer, not an empty wrapper.
 */
#include "services/components/FCompiledInComponentDescription.h"

#include "objects/CmDelegatingUnknown.h"

const MetaClass FCompiledInComponentDescription::kMetaClass(
    "FCompiledInComponentDescription", nullptr, nullptr, &FComponentDescription::kMetaClass);

FCompiledInComponentDescription::FCompiledInComponentDescription(const char* category, const char* name,
    std::int32_t cardinality, const FUID& classId, CompiledInCreateFunction create, void* userData)
    : FComponentDescription(category, name, cardinality, nullptr, classId)
    , m_compiledInCreate(create)
    , m_userData(userData)
{ }

FCompiledInComponentDescription::FCompiledInComponentDescription(const FCompiledInComponentDescription& other)
    : FComponentDescription(other)
    , m_compiledInCreate(other.m_compiledInCreate)
    , m_userData(other.m_userData)
{ }

IPtr<FUnknown> FCompiledInComponentDescription::createInstance(FUnknown* context)
{
    const IPtr<FUnknown> instance = m_compiledInCreate ? adopt(m_compiledInCreate(m_userData, context)) : nullptr;
    if (!instance)
        return {};
    // The wrapper must hold the interface by itself, because the local reference is released on
    // return.
    return makeObject<CmDelegatingUnknown>(instance.get(), nullptr);
}

IPtr<FUnknown> FCompiledInComponentDescription::createUnknown(bool wrapped)
{
    if (wrapped)
        return createInstance(nullptr);
    return m_compiledInCreate ? adopt(m_compiledInCreate(m_userData, nullptr)) : nullptr;
}

IPtr<CmObject> FCompiledInComponentDescription::clone() const
{
    return adopt(new FCompiledInComponentDescription(*this));
}
