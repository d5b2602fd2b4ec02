#include "core/base/MetaClass.h"

#include "core/base/ClassFactory.h"
#include "core/base/FObject.h"

MetaClass::MetaClass(
    const char* name, CreateFunction create, const std::uint8_t* classId, const MetaClass* parent, std::int16_t version)
    : m_name(name)
    , m_persistentName(name)
    , m_classId(classId)
    , m_create(create)
    , m_parent(parent)
    , m_version(version)
{
    if (m_create || m_parent)
        enter();
}

MetaClass::MetaClass(MetaClass& aliased, const char* aliasName)
    : m_name(aliasName)
    , m_persistentName(aliasName)
    , m_create(aliased.m_create)
    , m_parent(nullptr)
    , m_version(0)
{
    aliased.m_persistentName = aliasName;
    if (m_create)
        enter();
}

MetaClass::~MetaClass()
{
    // Leaving the factory keeps it from handing out a record that no longer exists.
    if (!m_registered)
        return;
    if (ClassFactory* factory = ClassFactory::instance(false))
        factory->unregisterClass(this);
}

bool MetaClass::isDerivedFrom(const char* name) const
{
    for (const MetaClass* record = this; record; record = record->m_parent)
        if (FObject::classNameEquals(record->m_name, name))
            return true;
    return false;
}

void MetaClass::enter()
{
    // After the module unloaded there is no factory: the record stays unregistered.
    if (ClassFactory* factory = ClassFactory::instance(true)) {
        factory->registerClass(this);
        m_registered = true;
    }
}
