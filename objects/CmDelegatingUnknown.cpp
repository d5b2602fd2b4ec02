/*
 * Wraps a component instance as a library object and persists it as a class ID plus a saved state.
 * Writing, to an archive or an attribute set, first gathers both parts through saveInstance, so an
 * instance that cannot supply them leaves the output untouched. Reading compares the stored class
 * ID with that of the held instance and loads the state into it only on a match. The module use
 * counted at construction has to outlast the instance, which fixes the order of destruction.
 */
#include "objects/CmDelegatingUnknown.h"

#include "core/base/ClassFactory.h"
#include "core/base/IPersistentState.h"
#include "core/text/IAttributes.h"
#include "core/text/String.h"
#include "objects/CmContainer.h"
#include "objects/CmUID.h"
#include "objects/IAttributeSet.h"
#include "objects/IModuleUse.h"

namespace {

// Saving and restoring share this key; after a change, state stored under the old one would not be
// found.
constexpr const char* kStateName = "ObjData";

// A new, empty attribute set from the class registry; empty when the class is not registered.
IPtr<CmObject> newAttributeSet()
{
    const ClassFactory* factory = ClassFactory::instance(true);
    IPtr<FUnknown> made = factory ? factory->createByName(CmDelegatingUnknown::kAttributesClassName) : nullptr;
    return castObject<CmObject>(made);
}

ResultCode loadStateFrom(IPersistentState& state, CmObject* attributeSet)
{
    const IPtr<IAttributes> attributes = queryAs<IAttributes>(attributeSet);
    return attributes ? state.loadState(attributes) : kResultFalse;
}

} // namespace

const MetaClass CmDelegatingUnknown::kMetaClass(
    "CmDelegatingUnknown", &createCmObject<CmDelegatingUnknown>, nullptr, &CmObject::kMetaClass);

CmDelegatingUnknown::CmDelegatingUnknown(FUnknown* instance, IModuleUse* module)
    : m_instance(instance)
    , m_module(module)
{
    if (m_module)
        m_module->addUse();
}

// The module stays null, so the destructor does not give back a use that this copy never counted.
CmDelegatingUnknown::CmDelegatingUnknown(const CmDelegatingUnknown& other)
    : CmObject()
    , m_instance(other.m_instance)
{ }

CmDelegatingUnknown::~CmDelegatingUnknown()
{
    // The instance goes first: its code must still be loaded while it is released.
    m_instance = nullptr;
    if (m_module)
        m_module->releaseUse();
}

ResultCode CmDelegatingUnknown::queryInterface(const TUID& iid, void** object)
{
    if (m_instance)
        return m_instance->queryInterface(iid, object);
    *object = nullptr;
    return kNoInterface;
}

// Two wrappers without a module are equal whatever they hold, and a clone differs from an original
// that has a module.
bool CmDelegatingUnknown::isEqual(const CmObject* other) const
{
    const auto* wrapper = dynamic_cast<const CmDelegatingUnknown*>(other);
    return wrapper ? wrapper->m_module == m_module : CmObject::isEqual(other);
}

IPtr<IPersistentState> CmDelegatingUnknown::persistentState() const
{
    return queryAs<IPersistentState>(m_instance);
}

bool CmDelegatingUnknown::saveInstance(FUID& classId, IPtr<CmObject>& state) const
{
    const IPtr<IPersistentState> persistent = persistentState();
    IPtr<CmObject> attributeSet = persistent ? newAttributeSet() : nullptr;
    const IPtr<IAttributes> attributes = queryAs<IAttributes>(attributeSet);
    TUID id {};
    // Attributes exist only if the persistent interface does, so testing them first also covers
    // the calls on persistent. The outputs are assigned only after both calls succeeded.
    if (!attributes || persistent->saveState(attributes) != kResultOk || persistent->getClassID(id) != kResultOk)
        return false;
    classId.assign(id);
    state = std::move(attributeSet);
    return true;
}

IPtr<IPersistentState> CmDelegatingUnknown::persistentStateOf(const FUID& classId) const
{
    const IPtr<IPersistentState> persistent = persistentState();
    TUID heldClass {};
    if (!persistent || persistent->getClassID(heldClass) != kResultOk || !(FUID(heldClass) == classId))
        return {};
    return persistent;
}

bool CmDelegatingUnknown::readFrom(IObjectArchive& archive)
{
    CmUID classId;
    const IPtr<CmObject> attributeSet = newAttributeSet();
    if (!classId.readFrom(archive) || !attributeSet || !attributeSet->readFrom(archive))
        return false;
    // Checked after both records were consumed, so a mismatch does not leave the archive in the
    // middle.
    const IPtr<IPersistentState> persistent = persistentStateOf(classId);
    return persistent && loadStateFrom(*persistent, attributeSet) == kResultOk;
}

bool CmDelegatingUnknown::writeTo(IObjectArchive& archive) const
{
    FUID classId;
    IPtr<CmObject> state;
    // The order is the one readFrom expects: class ID, then state.
    return saveInstance(classId, state) && CmUID(classId).writeTo(archive) && state->writeTo(archive);
}

bool CmDelegatingUnknown::storeAttributes(IAttributeSet& attributes) const
{
    FUID classId;
    IPtr<CmObject> state;
    if (!saveInstance(classId, state) || !CmUID(classId).storeAttributes(attributes))
        return false;
    // The local reference is given up by take, since Adopt passes it to the receiving set.
    return attributes.setObject(kStateName, state.take(), Ownership::Adopt);
}

bool CmDelegatingUnknown::restoreAttributes(IAttributeSet& attributes)
{
    CmUID classId;
    if (!classId.restoreAttributes(attributes))
        return false;
    // The class ID is the set's data, like the archive's bytes in readFrom: nothing is made of it.
    const IPtr<IPersistentState> persistent = persistentStateOf(classId);
    // The state is fetched only once the class matched, so a state found here implies that
    // persistent is set.
    const IPtr<CmObject> state = persistent ? attributes.getObject(kStateName, kAttributesClassName) : nullptr;
    return state && loadStateFrom(*persistent, state) == kResultOk;
}

IPtr<CmObject> CmDelegatingUnknown::clone() const
{
    return makeObject<CmDelegatingUnknown>(*this);
}
