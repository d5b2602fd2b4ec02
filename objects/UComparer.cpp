/*
 * Compares two objects for callers that hold only interface pointers. Each operation first tries
 * to see both as CmObject; the identity test has a fallback for other objects, while ordering has
 * none and refuses them. The registry record and direct callers get the same static instance.
 */
#include "objects/UComparer.h"

#include "core/base/IPtr.h"
#include "core/base/MetaClass.h"
#include "objects/CmObject.h"

const MetaClass UComparer::kIdRecord(nullptr, &UComparer::createInstance, IComparer::iid.bytes());

FUnknown* UComparer::createInstance()
{
    return &instance();
}

UComparer& UComparer::instance()
{
    // Initialized at compile time, so it is ready even for code that runs during static
    // initialization.
    static constinit UComparer comparer;
    return comparer;
}

ResultCode UComparer::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IComparer::iid)) {
        *object = static_cast<IComparer*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

ResultCode UComparer::isSameObject(FUnknown* first, FUnknown* second)
{
    CmObject* firstObject = castObject<CmObject>(first);
    CmObject* secondObject = castObject<CmObject>(second);
    if (firstObject && secondObject)
        return firstObject == secondObject ? kResultOk : kResultFalse;
    // Reached when at least one is not a CmObject. An object may have a different pointer for each
    // interface, so both are asked for FUnknown before comparing.
    const IPtr<FUnknown> firstIdentity = queryAs<FUnknown>(first);
    const IPtr<FUnknown> secondIdentity = queryAs<FUnknown>(second);
    return firstIdentity.get() == secondIdentity.get() ? kResultOk : kResultFalse;
}

ResultCode UComparer::compare(FUnknown* first, FUnknown* second, std::int32_t* result)
{
    const CmObject* firstObject = castObject<CmObject>(first);
    const CmObject* secondObject = castObject<CmObject>(second);
    // On refusal *result keeps its old value.
    if (!result || !firstObject || !secondObject)
        return kInvalidArgument;
    *result = firstObject->compare(secondObject);
    return kResultOk;
}
