/*
 * Builds the process's list of proxy classes from the ordered groups, and makes object stubs from
 * such a list. getStubClasses runs the enter function of each group over one new list.
 * createObjectStub then looks up the interface IDs of a reference's type info in the list it is
 * given and adds a proxy for each usable record.
 */
#include "remote/stubs/StubFactory.h"

#include "core/base/Singleton.h"
#include "remote/objects/Reference.h"
#include "remote/stubs/ObjectStub.h"
#include "remote/stubs/StubGroups.h"

#include <atomic>

namespace {
std::atomic<Remote::StubFactory::StubClassList*> s_stubClasses;
} // namespace

const Remote::StubFactory::StubClassList* Remote::StubFactory::getStubClasses()
{
    return processObject(s_stubClasses, [] {
        auto* list = new StubClassList;
        for (const StubGroup& group : stubGroups())
            group.enter(*list);
        return list;
    });
}

void Remote::StubFactory::addStubClass(StubClassList& list, const FUID& iid, CreateFunction create, const char* name)
{
    // A std::string cannot be built from a null pointer, so a null name becomes empty text.
    list.push_back(StubClass { iid, create, name ? name : "" });
}

const Remote::StubFactory::StubClass* Remote::StubFactory::findStubClass(const StubClassList& list, const FUID& iid)
{
    for (const StubClass& stubClass : list)
        if (stubClass.iid == iid)
            return &stubClass;
    return nullptr;
}

IPtr<Remote::ObjectStub> Remote::StubFactory::createObjectStub(const StubClassList& list, const Reference& reference)
{
    auto stub = makeObject<ObjectStub>();
    stub->getReference() = reference;
    // Without type info the stub still carries the reference, but no proxies.
    if (const TypeInfo* typeInfo = reference.getTypeInfo())
        for (std::int32_t index = 0; index < typeInfo->countInterfaces(); ++index) {
            const StubClass* stubClass = findStubClass(list, typeInfo->getInterface(index));
            if (stubClass && stubClass->create)
                stub->addInterfaceStub(stubClass->create());
        }
    return stub;
}
