/*
 * Carries an array over the wire by writing its remote objects as references and turning
 * references back into objects through the local node on reading. Both directions use the same
 * list name. Null elements leave no entry, so indexes can differ between the two sides. Reading
 * adds to whatever the array already holds.
 */
#include "remote/objects/Collection.h"

#include "objects/IAttributeSet.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"

namespace {
constexpr const char* kElementsName = "obj";
} // namespace

const MetaClass Remote::Collection::kMetaClass(
    "Collection", &createCmObject<Remote::Collection>, nullptr, &CmArray::kMetaClass);

Remote::Collection::Collection()
{
    setOwnership(Ownership::Share);
}

Remote::Collection::Collection(const Collection& other)
    : CmArray(other)
{ }

bool Remote::Collection::storeAttributes(IAttributeSet& attributes) const
{
    for (std::int32_t index = 0; index < count(); ++index) {
        CmObject* element = at(index);
        if (!element)
            continue;
        // Owns the entry until the set has adopted it: if the append fails, the reference is
        // released here, and after a success take gives it up without a release.
        IPtr<CmObject> stored;
        if (auto* object = castObject<Object>(element))
            stored = makeObject<Reference>(object->getReference());
        else
            stored = element;
        if (!attributes.appendObject(kElementsName, stored.get(), true))
            return false;
        static_cast<void>(stored.take()); // the list adopted it
    }
    return true;
}

bool Remote::Collection::restoreAttributes(IAttributeSet& attributes)
{
    LocalNode* node = LocalNode::instance();
    const FUID sender = WireSenderScope::current();
    while (IPtr<CmObject> item = attributes.nextObject(kElementsName, nullptr)) {
        IPtr<CmObject> element = item;
        if (auto* reference = castObject<Reference>(item.get())) {
            IPtr<Object> resolved = node ? node->resolve(*reference, sender) : IPtr<Object>();
            // One unresolved reference does not fail the list: of three entries with the second
            // unresolved, two elements are added.
            if (!resolved)
                continue;
            element = static_cast<CmObject*>(resolved.get());
        }
        if (!add(element.get()))
            return false;
        if (getOwnership() == Ownership::Adopt)
            static_cast<void>(element.take()); // the array adopted it
    }
    return true;
}

IPtr<CmObject> Remote::Collection::clone() const
{
    return makeObject<Collection>(*this);
}
