/*
 * Keeps a registry of class records and creates objects from them, found by name or by class id.
 * Both create methods end in createFrom, so an unknown class and a record with no create function
 * alike give an empty pointer.
 */
#include "core/ClassFactory.h"

#include "core/MetaClass.h"
#include "core/Singleton.h"

namespace {

IPtr<FUnknown> createFrom(const MetaClass* record)
{
    if (!record || !record->getCreateFunction())
        return {};
    return adopt(record->getCreateFunction()());
}

} // namespace

ClassFactory* ClassFactory::instance(bool create)
{
    return singletonInstance(s_instance, create);
}

void ClassFactory::registerClass(const MetaClass* record)
{
    m_classes.add(record);
}

void ClassFactory::unregisterClass(const MetaClass* record)
{
    m_classes.remove(record);
}

const MetaClass* ClassFactory::findByName(const char* name) const
{
    return m_classes.findByName(name);
}

const MetaClass* ClassFactory::findByClassId(const TUID& classId) const
{
    return m_classes.findByClassId(FUID(classId));
}

IPtr<FUnknown> ClassFactory::createByName(const char* name) const
{
    const MetaClass* record = findByName(name);
    // A name that matches no record is read as the text form of a class id, so a registered name
    // wins over an id.
    if (!record) {
        FUID classId;
        if (!classId.fromString(name) || !classId.isValid())
            return {};
        record = findByClassId(classId);
    }
    return createFrom(record);
}

IPtr<FUnknown> ClassFactory::createByClassId(const TUID& classId) const
{
    return createFrom(findByClassId(classId));
}
