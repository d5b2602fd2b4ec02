#pragma once

#include "objects/CmAssociation.h"
#include "objects/CmContainer.h"
#include "objects/detail/ContainerWalk.h"

#include <cstdint>
#include <utility>

namespace Objects::detail {

// The dictionary behaviour over a container of CmAssociations (Base finds an association by its
// own rule: key equality in a list, key order in a tree). Keys are unique. Lookups build a probe
// association with the key and a null value.
//
// Ownership: the dictionary holds exactly one reference to each association it holds, in every
// mode (it adopts the associations given to add, except in Ownership::Share where it adds its own).
// Keys and values follow the mode: borrowed in Ownership::None, adopted in Ownership::Adopt, shared in
// Ownership::Share. Every removal (by key, iterator, index or all) releases the association and, in Ownership::Adopt
// and Ownership::Share, its key and value, read before the association goes. Copies in Ownership::Adopt clone the
// associations (with cloned keys and values); copies in the other modes make new associations of the same key and
// value.
template <typename Base> class DictionaryContainer : public Base {
public:
    ~DictionaryContainer() override { removeAll(); }

    // False for null, an object that is not a CmAssociation, or one whose key is already held.
    [[nodiscard]] bool add(CmObject* element) override
    {
        auto* association = asAssociation(element);
        if (!association || findAssociation(association->getKey()) || !Base::add(association))
            return false;
        if (this->getOwnership() == Ownership::Share)
            addReference(association->getKey(), association->getValue());
        return true;
    }
    // Removes the key's association.
    bool remove(const CmObject* key) override
    {
        CmAssociation* association = findAssociation(key);
        return association && removeEntry(association, [&] { return Base::remove(association); });
    }
    bool removeAt(CmIterator& iterator) override
    {
        CmAssociation* association = asAssociation(iterator.current());
        return association && removeEntry(association, [&] { return Base::removeAt(iterator); });
    }
    bool removeAt(std::int32_t index) override
    {
        CmAssociation* association = asAssociation(this->at(index));
        return association && removeEntry(association, [&] { return Base::removeAt(index); });
    }
    void removeAll() override
    {
        const Ownership mode = this->getOwnership();
        if (keepsReferences(mode))
            for (CmObject* element : elementsOf(*this))
                releaseEntry(asAssociation(element));
        this->setOwnership(Ownership::Adopt);
        Base::removeAll();
        this->setOwnership(mode);
    }

    // The stored key of the key's association.
    [[nodiscard]] CmObject* find(const CmObject* key) const override
    {
        CmAssociation* association = findAssociation(key);
        return association ? association->getKey() : nullptr;
    }
    [[nodiscard]] bool contains(const CmObject* key) const override { return findAssociation(key) != nullptr; }
    [[nodiscard]] std::int32_t countEqual(const CmObject* key) const override
    {
        CmAssociation probe(const_cast<CmObject*>(key), nullptr);
        return key ? Base::countEqual(&probe) : 0;
    }

    // A new association of the two, added; false, the key and value untouched, when the key is
    // held already.
    [[nodiscard]] bool addPair(CmObject* key, CmObject* value)
    {
        auto association = makeObject<CmAssociation>(key, value);
        if (!add(association))
            return false;
        // Held once: the dictionary keeps the first reference unless it added its own.
        if (this->getOwnership() != Ownership::Share)
            static_cast<void>(association.take());
        return true;
    }
    // Gives the key's association the value (taken per the mode), releasing the old one per the
    // mode; false when the key has no association.
    [[nodiscard]] bool setValue(const CmObject* key, CmObject* value)
    {
        CmAssociation* association = findAssociation(key);
        if (!association)
            return false;
        CmObject* old = association->getValue();
        if (this->getOwnership() == Ownership::Share && value)
            value->addRef();
        association->setValue(value);
        if (keepsReferences(this->getOwnership()) && old)
            old->release();
        return true;
    }
    // The key's association, its value; null when none.
    [[nodiscard]] CmAssociation* findAssociation(const CmObject* key) const
    {
        if (!key)
            return nullptr;
        CmAssociation probe(const_cast<CmObject*>(key), nullptr);
        return asAssociation(Base::find(&probe));
    }
    [[nodiscard]] CmObject* lookup(const CmObject* key) const
    {
        CmAssociation* association = findAssociation(key);
        return association ? association->getValue() : nullptr;
    }

protected:
    template <typename... Arguments>
    explicit DictionaryContainer(Arguments&&... arguments)
        : Base(std::forward<Arguments>(arguments)...)
    { }

    [[nodiscard]] bool addCopyOf(CmObject* element) override
    {
        const CmAssociation* association = asAssociation(element);
        if (!association)
            return false;
        if (this->getOwnership() != Ownership::Adopt)
            return addPair(association->getKey(), association->getValue());
        IPtr<CmObject> copy = association->clone();
        if (!add(copy))
            return false;
        static_cast<void>(copy.take());
        return true;
    }
    [[nodiscard]] bool addReadElement(IPtr<CmObject> element, Ownership keptMode) override
    {
        CmAssociation* association = asAssociation(element);
        if (!association || !this->addRead(association))
            return false;
        static_cast<void>(element.take());
        // Key and value were borrowed from the reader; a mode that keeps references takes its own.
        if (keepsReferences(keptMode))
            addReference(association->getKey(), association->getValue());
        return true;
    }

private:
    [[nodiscard]] static CmAssociation* asAssociation(CmObject* element)
    {
        return element && element->isTypeOf(CmAssociation::kClassName) ? static_cast<CmAssociation*>(element) : nullptr;
    }
    static void addReference(CmObject* key, CmObject* value)
    {
        if (key)
            key->addRef();
        if (value)
            value->addRef();
    }
    static void releaseEntry(CmAssociation* association)
    {
        if (CmObject* key = association->getKey())
            key->release();
        if (CmObject* value = association->getValue())
            value->release();
    }
    // The base removal runs with the mode set to Ownership::None, so that the association is released here,
    // once, after its key and value were read.
    template <typename BaseRemoval> bool removeEntry(CmAssociation* association, BaseRemoval baseRemoval)
    {
        const Ownership mode = this->getOwnership();
        this->setOwnership(Ownership::None);
        const bool removed = baseRemoval();
        this->setOwnership(mode);
        if (!removed)
            return false;
        if (keepsReferences(mode))
            releaseEntry(association);
        association->release();
        return true;
    }
};

} // namespace Objects::detail
