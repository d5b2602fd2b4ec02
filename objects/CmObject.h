#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/base/MetaClass.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

class IAttributeSet;
class IMessage2;
class IObjectArchive;

// What a class of the object library declares in its body, beside DECLARE_FOBJECT_CLASS: its
// class-registry record (defined in its .cpp, parent the base class's record) and the answer of
// getMetaClass. The class still overrides clone itself.
#define DECLARE_CMOBJECT_CLASS(ClassType, BaseType, nameText)                                                          \
    DECLARE_FOBJECT_CLASS(ClassType, BaseType, nameText)                                                               \
    static const MetaClass kMetaClass;                                                                                 \
    [[nodiscard]] const MetaClass* getMetaClass() const override                                                       \
    {                                                                                                                  \
        return &kMetaClass;                                                                                            \
    }

// The class registry's create function of a library class: a new object of T, default made, with
// its one reference for the caller.
template <typename T> FUnknown* createCmObject()
{
    return static_cast<FObject*>(new T);
}

// The base of the object library: an FObject that containers can compare, order and hash, that
// archives and attribute sets can persist, that can handle messages and be cloned. A plain
// CmObject carries no state: equality is identity, order and hash follow its address (stable
// for its lifetime, different from run to run).
//
// Subclasses with value equality override isEqual, and compare where they have an order; a class
// used as a hash key overrides hash so that equal objects hash alike. Persistent state is written
// and read in pairs (writeTo/readFrom, storeAttributes/restoreAttributes), reading exactly what
// was written. Every concrete class declares itself with DECLARE_CMOBJECT_CLASS and overrides
// clone.
//
// Threads: no locking beyond FObject's atomic count; an object shared between threads is guarded
// by its owner.
class CmObject : public FObject {
    DECLARE_FOBJECT_CLASS(CmObject, FObject, "CmObject")
    static const MetaClass kMetaClass;

    CmObject() = default;

    // A change told by a library object reaches update(CmObject*, message) with the sender typed;
    // changes of plain FObjects or foreign objects are dropped here.
    void update(FUnknown* changedUnknown, std::int32_t message) override;

    // Identity here: true exactly when other is this object.
    [[nodiscard]] virtual bool isEqual(const CmObject* other) const;
    // Three-way order of this object against other: negative when this one sorts first, 0 when
    // they sort alike, positive after. Sorted containers call it on the new or searched object
    // with a stored element as argument, so it must be a strict weak order. Here: 0 for this
    // object itself, 1 when other lies at a lower address, -1 otherwise.
    [[nodiscard]] virtual std::int32_t compare(const CmObject* other) const;
    // A bucket index below tableSize. Here: the address divided by 16, modulo tableSize; 0 for a
    // table size of 0.
    [[nodiscard]] virtual std::uint32_t hash(std::uint32_t tableSize) const;
    // Receives the changes of library objects this object depends on; does nothing here.
    virtual void update(CmObject* changed, std::int32_t message);

    // Binary persistence inside an object archive. False tells the archive that the object could
    // not be read or written. Here: nothing is read or written, true.
    [[nodiscard]] virtual bool readFrom(IObjectArchive& archive);
    [[nodiscard]] virtual bool writeTo(IObjectArchive& archive) const;
    // Persistence in an attribute set. False from store means nothing was stored, so no nested
    // set is kept for the object. Here: nothing is stored or restored, false.
    [[nodiscard]] virtual bool storeAttributes(IAttributeSet& attributes) const;
    [[nodiscard]] virtual bool restoreAttributes(IAttributeSet& attributes);
    // A message posted to this object, delivered on the main thread (borrowed for the call). True
    // for the message IDs the class handles; false (not handled) here.
    [[nodiscard]] virtual bool handleMessage(IMessage2& message);

    // The class's registry record, whose parent chain leads to CmObject's.
    [[nodiscard]] virtual const MetaClass* getMetaClass() const;
    // A new object of the same class and state, with one reference for the caller. A class that
    // does not override it clones into a plain CmObject.
    [[nodiscard]] virtual IPtr<CmObject> clone() const;
};

// The Structures containers' element functors (Core::IsEqual, IsLess, Hash) see library objects
// through these.
[[nodiscard]] inline bool operator==(const CmObject& first, const CmObject& second)
{
    return first.isEqual(&second);
}

[[nodiscard]] inline bool operator<(const CmObject& first, const CmObject& second)
{
    return first.compare(&second) < 0;
}

template <> struct std::hash<CmObject> {
    [[nodiscard]] std::size_t operator()(const CmObject& object) const
    {
        return object.hash(std::numeric_limits<std::uint32_t>::max());
    }
};
