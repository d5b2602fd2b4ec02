/*
 * Keeps the registry of MetaClass records and makes objects from them by class name or class ID.
 * Registration and lookups pass straight to m_classes, while both create methods find a record
 * first and hand it to createFrom. getClassIdentity goes the other way, from an object to a class
 * name or 32 digits, the two kinds of text that createByName reads.
 */
#include "core/base/ClassFactory.h"

#include "core/base/IPersistentState.h"
#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "core/text/IStringResult.h"

namespace {

// Accepts a null record, so callers can pass a lookup result on unchecked. The reference that the
// new object is born with goes to the IPtr through adopt, without a further addRef.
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
    // The name lookup goes first, so a class registered under a name that looks like an ID is
    // found by that name. The all-zero ID is turned away before any lookup.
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

bool ClassFactory::getClassIdentity(FUnknown* object, IStringResult& receiver, bool persistent) const
{
    if (FObject* libraryObject = FObject::fromUnknown(object)) {
        const char* className = libraryObject->getClassName();
        if (!persistent) {
            receiver.setText(className);
            return true;
        }
        if (const MetaClass* record = findByName(className)) {
            receiver.setText(record->getPersistentName());
            return true;
        }
    }
    // A library object also gets here when persistent is asked and its class name has no record;
    // its class ID may still name it.
    const IPtr<IPersistentState> state = queryAs<IPersistentState>(object);
    TUID classId {};
    if (!state || state->getClassID(classId) != kResultOk)
        return false;
    if (persistent && !findByClassId(classId))
        return false;
    char digits[FUID::kPlainTextSize];
    FUID(classId).toString(digits);
    receiver.setText(digits);
    return true;
}
