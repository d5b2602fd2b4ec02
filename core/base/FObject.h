#pragma once

#include "core/base/IDependent.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

// Declares a class's name for run-time type tests: getClassName answers nameText, and isTypeOf
// answers it and, when base classes are asked, whatever BaseType answers (only the primary base, the
// FObject descendant, is asked). Every FObject subclass of the system puts this in its body; it
// leaves the class in its public section.
#define DECLARE_FOBJECT_CLASS(ClassType, BaseType, nameText)                                                           \
public:                                                                                                                \
    using FObjectClassSelf = ClassType;                                                                                \
    static constexpr const char* kClassName = nameText;                                                                \
    const char* getClassName() const override                                                                          \
    {                                                                                                                  \
        return kClassName;                                                                                             \
    }                                                                                                                  \
    bool isTypeOf(const char* className, bool askBaseClasses = true) const override                                    \
    {                                                                                                                  \
        return FObject::classNameEquals(className, kClassName)                                                         \
            || (askBaseClasses && BaseType::isTypeOf(className, true));                                                \
    }

// For a class with interface bases beside its FObject base: the FUnknown operations of every base
// lead to the one reference count. (queryInterface is written by the class itself.)
#define DECLARE_FOBJECT_REFCOUNT(BaseType)                                                                             \
    std::uint32_t addRef() override                                                                                    \
    {                                                                                                                  \
        return BaseType::addRef();                                                                                     \
    }                                                                                                                  \
    std::uint32_t release() override                                                                                   \
    {                                                                                                                  \
        return BaseType::release();                                                                                    \
    }

// The base class of almost every object: a reference count, interface query, class-name tests, and
// dependents told of changes through the process's update handler (globalUpdateHandler).
//
// Ownership: a new object has count 1, owned by its creator (IPtr adopts it with adopt()). The last
// release deletes the object, on the thread of that release; it turns the count straight into
// kDestroyingCount, never zero, so references taken and given back meanwhile (by the destructor, or
// by a thread that holds a borrowed pointer) never delete it twice, and addRef then answers a
// negative count. Objects have identity: they are not copyable.
//
// Threads: addRef, release, queryInterface and the dependent and change calls are safe from any
// thread; changed() tells the dependents on the calling thread.
class FObject : public IDependent {
public:
    // Made at random when the module loads; never stored or sent anywhere. Finds the FObject behind
    // an interface pointer (fromUnknown) within the running process.
    static const FUID iid;
    static constexpr const char* kClassName = "FObject";
    using FObjectClassSelf = FObject;
    static constexpr std::int32_t kDestroyingCount = -1000;

    FObject() = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;

    // Answers FUnknown, IDependent and FObject with this object. Subclasses that add interfaces
    // answer theirs first (see answerQuery) and hand every other ID to their base class.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;
    // Receiving side of change notification; does nothing here.
    void update(FUnknown* changedUnknown, std::int32_t message) override;

    // Cancels the object's queued deferred changes in the update handler, so that none is delivered
    // to a destroyed object.
    virtual ~FObject();

    // The class's own name as static text ("FObject" here).
    [[nodiscard]] virtual const char* getClassName() const;
    // isTypeOf(className, false).
    [[nodiscard]] virtual bool isA(const char* className) const;
    // True when the name is the class's own name (exact, case-sensitive) or, when base classes are
    // asked, one of its base classes' names. False for a null name.
    [[nodiscard]] virtual bool isTypeOf(const char* className, bool askBaseClasses = true) const;

    // Through the update handler; without one they have no effect and are not remembered.
    // The dependent is borrowed: it must remove itself before it goes.
    virtual void addDependent(IDependent* dependent);
    virtual void removeDependent(IDependent* dependent);
    // Tells every dependent now, then calls updateDone; without a handler only updateDone.
    virtual void changed(std::int32_t message);
    // Queues the change for the main thread's deferred delivery; without a handler, updateDone now.
    virtual void deferUpdate(std::int32_t message);
    // Called after the dependents were told; does nothing here.
    virtual void updateDone(std::int32_t message);
    // Pointer identity with no interface query: another interface pointer of this same object
    // compares unequal.
    [[nodiscard]] virtual bool isSameInstance(const FUnknown* other) const;

    // The FObject behind an interface pointer, borrowed (valid while the caller holds the interface
    // pointer); null for null or for an object that is not an FObject.
    [[nodiscard]] static FObject* fromUnknown(FUnknown* unknown);
    // Exact comparison of zero-terminated names; false when either is null.
    [[nodiscard]] static bool classNameEquals(const char* first, const char* second);

private:
    std::atomic<std::int32_t> m_refCount { 1 };
};

// fromUnknown, then isTypeOf(className, true): the object, borrowed, or null. The only way from an
// interface pointer to a concrete class; no reference is left behind.
[[nodiscard]] FObject* castObject(FUnknown* unknown, const char* className);

// castObject by the class's declared name (DECLARE_FOBJECT_CLASS), typed.
template <typename T> [[nodiscard]] T* castObject(FUnknown* unknown)
{
    static_assert(std::is_same_v<typename T::FObjectClassSelf, T>,
        "castObject<T> needs DECLARE_FOBJECT_CLASS in T itself, or it would test a base class's name");
    return static_cast<T*>(castObject(unknown, T::kClassName));
}

// One step of a queryInterface override: when iid is Interface's ID, adds a reference, stores the
// object's Interface pointer in *out and answers true.
template <typename Interface, typename Object>
[[nodiscard]] bool answerQuery(Object* object, const TUID& iid, void** out)
{
    if (!iidEqual(iid, Interface::iid))
        return false;
    static_cast<FObject*>(object)->addRef();
    *out = static_cast<Interface*>(object);
    return true;
}
