/*
 * Passes a class id to the module's own class factory and tells by the result code whether an
 * object came back.
 */
#include "files/environment/LocalHostClasses.h"

#include "core/base/ClassFactory.h"

IPtr<IHostClasses> LocalHostClasses::create()
{
    return makeObject<LocalHostClasses>();
}

ResultCode LocalHostClasses::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IHostClasses>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

ResultCode LocalHostClasses::createInstance(const TUID& classId, FUnknown** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    ClassFactory* factory = ClassFactory::instance(true);
    // Without a factory the pointer stays null, so the caller's *object is still written and the
    // result is kResultFalse.
    IPtr<FUnknown> created = factory ? factory->createByClassId(classId) : IPtr<FUnknown>();
    *object = created.take();
    return *object ? kResultOk : kResultFalse;
}
