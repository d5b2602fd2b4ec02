/*
 * Implements the base object: reference count, interface queries, class-name tests and change
 * notification. Dependent and change calls load globalUpdateHandler afresh and forward to the
 * handler found there; without one, changed and deferUpdate go straight to updateDone. fromUnknown
 * gets from an interface pointer back to the object by querying for FObject::iid, and castObject
 * puts a class-name test on top of it.
 */
#include "core/base/FObject.h"

#include "core/base/IUpdateHandler.h"
#include "core/base/IUpdateManager.h"
#include "core/detail/ReferenceCount.h"

#include <cstring>

std::atomic<IUpdateHandler*> globalUpdateHandler { nullptr };

namespace {

FUID makeObjectInterfaceId()
{
    // A failed generation leaves the ID all zero; queries still match it consistently.
    FUID id;
    static_cast<void>(id.generate());
    return id;
}

} // namespace

// Made before any ordinary static object of the module, so that objects made while the module
// loads (registration records) already see the final ID.
const FUID FObject::iid __attribute__((init_priority(101))) = makeObjectInterfaceId();

ResultCode FObject::queryInterface(const TUID& queried, void** object)
{
    if (iidEqual(queried, FUnknown::iid)) {
        addRef();
        *object = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    // answerQuery adds the reference itself, and the || stops at the first match, so a successful
    // query adds exactly one.
    if (answerQuery<IDependent>(this, queried, object) || answerQuery<FObject>(this, queried, object))
        return kResultOk;
    *object = nullptr;
    return kNoInterface;
}

// The constant is written out both in FObject and in ReferenceCount; the build stops here if the
// two drift apart.
static_assert(FObject::kDestroyingCount == Core::detail::ReferenceCount::kDestroying);

std::uint32_t FObject::addRef()
{
    return Core::detail::ReferenceCount::increment(m_refCount);
}

std::uint32_t FObject::release()
{
    // The count is kept in a local because no member may be read after delete this, yet the value
    // must still be returned.
    const std::uint32_t remaining = Core::detail::ReferenceCount::decrement(m_refCount);
    if (remaining == 0)
        delete this;
    return remaining;
}

void FObject::update(FUnknown*, std::int32_t) { }

FObject::~FObject()
{
    // The subclass parts are already destroyed here, so a virtual call the manager makes on this
    // object reaches FObject's own version.
    IUpdateHandler* handler = globalUpdateHandler.load();
    if (!handler)
        return;
    // The query hands over a reference to the manager, which is given back after cancelUpdates. If
    // the handler does not answer IUpdateManager, the destructor ends with nothing cancelled.
    void* manager = nullptr;
    if (handler->queryInterface(IUpdateManager::iid, &manager) != kResultOk)
        return;
    static_cast<void>(static_cast<IUpdateManager*>(manager)->cancelUpdates(this));
    static_cast<IUpdateManager*>(manager)->release();
}

const char* FObject::getClassName() const
{
    return kClassName;
}

bool FObject::isA(const char* className) const
{
    // isTypeOf is virtual, so the name is compared with that of the object's actual class, not
    // with "FObject".
    return isTypeOf(className, false);
}

// Ignores the flag because there is no further base class to ask: the chain of calls built by
// DECLARE_FOBJECT_CLASS ends here. Asked for "FObject", a ClassFactory fails its own comparison,
// then passes the name on to this one, which answers true.
bool FObject::isTypeOf(const char* className, bool) const
{
    return classNameEquals(className, kClassName);
}

void FObject::addDependent(IDependent* dependent)
{
    if (IUpdateHandler* handler = globalUpdateHandler.load())
        static_cast<void>(handler->addDependent(this, dependent));
}

void FObject::removeDependent(IDependent* dependent)
{
    if (IUpdateHandler* handler = globalUpdateHandler.load())
        static_cast<void>(handler->removeDependent(this, dependent));
}

void FObject::changed(std::int32_t message)
{
    if (IUpdateHandler* handler = globalUpdateHandler.load())
        static_cast<void>(handler->triggerUpdates(this, message));
    else
        updateDone(message);
}

void FObject::deferUpdate(std::int32_t message)
{
    if (IUpdateHandler* handler = globalUpdateHandler.load())
        static_cast<void>(handler->deferUpdates(this, message));
    else
        updateDone(message);
}

void FObject::updateDone(std::int32_t) { }

bool FObject::isSameInstance(const FUnknown* other) const
{
    return other == static_cast<const FUnknown*>(this);
}

FObject* FObject::fromUnknown(FUnknown* unknown)
{
    if (!unknown)
        return nullptr;
    void* object = nullptr;
    if (unknown->queryInterface(FObject::iid, &object) != kResultOk || !object)
        return nullptr;
    auto* result = static_cast<FObject*>(object);
    // The caller's own reference keeps the object alive; the pointer is borrowed.
    result->release();
    return result;
}

bool FObject::classNameEquals(const char* first, const char* second)
{
    return first && second && std::strcmp(first, second) == 0;
}

FObject* castObject(FUnknown* unknown, const char* className)
{
    FObject* object = FObject::fromUnknown(unknown);
    // fromUnknown has already given its reference back, so a failed name test can answer null with
    // nothing to release.
    return object && object->isTypeOf(className, true) ? object : nullptr;
}
