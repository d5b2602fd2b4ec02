/*
 * Makes the pool creatable by interface ID and ties it to its settings file: the record names the
 * factory, queryInterface tries IPlugDefaults before the pool's own IDs, and load and save hand
 * the object itself to FXmlArchive.
 */
#include "attributes/preferences/FPlugDefaults.h"

#include "attributes/xml/FXmlArchive.h"

namespace {

FUnknown* createPlugDefaults()
{
    // The cast decides that the caller receives the FUnknown of the IPlugDefaults base.
    return static_cast<IPlugDefaults*>(new FPlugDefaults);
}

} // namespace

const MetaClass FPlugDefaults::kInterfaceRecord(nullptr, &createPlugDefaults, IPlugDefaults::iid.bytes());

ResultCode FPlugDefaults::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPlugDefaults>(this, iid, object))
        return kResultOk;
    return FDefaultPool::queryInterface(iid, object);
}

bool FPlugDefaults::load(const char16_t* fileName, const char* rootName)
{
    return FXmlArchive::loadObject(fileName, rootName, *this);
}

bool FPlugDefaults::save(const char16_t* fileName, const char* rootName)
{
    return FXmlArchive::saveObject(fileName, rootName, *this, false);
}

IPtr<CmObject> FPlugDefaults::clone() const
{
    auto copy = makeObject<FPlugDefaults>();
    copyStateTo(*copy);
    return copy;
}
