/*
 * Moves values between AttributeVariant records and the set, choosing the typed method by the
 * record's kind on the way in and by the stored kind on the way out. setValue and getValue work on
 * a whole entry, while appendValue and nextValue add to and walk the list under a name, using the
 * cursor kept in that list. Much of the care goes into references: a record that owns its object
 * gives that reference up once the set has one.
 */
#include "attributes/FAttributes.h"

#include "attributes/detail/AsType.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "core/text/AttributeVariant.h"
#include "objects/CmDelegatingUnknown.h"
#include "objects/CmString.h"

using Attributes::detail::asType;

namespace {

// The library object behind a record's object; null when there is none.
CmObject* libraryObjectOf(AttributeVariant& value)
{
    // Null also for an object from outside the library, which setValue wraps and appendValue
    // refuses.
    return castObject<CmObject>(value.getObject());
}

} // namespace

ResultCode FAttributes::setValue(const char* name, AttributeVariant& value)
{
    switch (value.getKind()) {
    case AttributeVariant::kInteger:
        return setInt(name, value.getInt()) ? kResultOk : kResultFalse;
    case AttributeVariant::kFloat:
        return setFloat(name, value.getFloat()) ? kResultOk : kResultFalse;
    case AttributeVariant::kText8:
        // Copied, so the record may go away afterwards. A null text removes the entry and gives
        // kResultFalse.
        return setString(name, value.getText8(), true) ? kResultOk : kResultFalse;
    case AttributeVariant::kText16:
        return setWideString(name, value.getText16(), true) ? kResultOk : kResultFalse;
    case AttributeVariant::kObject: {
        FUnknown* unknown = value.getObject();
        // Unlike a null passed to setObject, a null here leaves the existing entry alone.
        if (!unknown)
            return kResultFalse;
        if (CmObject* object = libraryObjectOf(value)) {
            // A record that does not own its object lends it only: the entry adds no reference,
            // and the caller must keep the object alive.
            if (!value.isOwner())
                return m_list.setObject(name, object, AttributeOwnership::None) ? kResultOk : kResultFalse;
            // The record's reference passes to the set.
            IPtr<FUnknown> reference = value.takeObject();
            // The list adopts a reference counted on the CmObject, while the record's is released
            // when the local pointer goes. A count of 1 rises to 2 here and is 1 again on return.
            object->addRef();
            return m_list.setObject(name, object, AttributeOwnership::Adopt) ? kResultOk : kResultFalse;
        }
        // The list takes a CmObject, so a foreign object is stored inside one. The record is not
        // asked for its reference and keeps it.
        auto wrapper = makeObject<CmDelegatingUnknown>(unknown, nullptr);
        return m_list.setObject(name, wrapper.take(), AttributeOwnership::Adopt) ? kResultOk : kResultFalse;
    }
    default:
        return kResultFalse;
    }
}

ResultCode FAttributes::getValue(const char* name, AttributeVariant& value)
{
    FAttributeValue* entry = m_list.find(name);
    if (!entry)
        return kResultFalse;
    switch (entry->getKind()) {
    case FAttributeValue::kInt:
        value.setInt(entry->getInt());
        return kResultOk;
    case FAttributeValue::kFloat:
        value.setFloat(entry->getFloat());
        return kResultOk;
    case FAttributeValue::kText:
        // Asking in the entry's own width avoids converting the stored text as a side effect of
        // reading.
        if (entry->isWideString())
            value.setText(entry->getWideString());
        else
            value.setText(entry->getString());
        return kResultOk;
    case FAttributeValue::kObject:
    case FAttributeValue::kUnknown:
        // A placeholder is exchanged for the object it stands for. An interface without a library
        // object behind it ends in kResultFalse.
        if (CmObject* object = resolved(objectOf(name))) {
            value.setObject(static_cast<FObject*>(object));
            return kResultOk;
        }
        return kResultFalse;
    default:
        return kResultFalse;
    }
}

ResultCode FAttributes::appendValue(const char* name, AttributeVariant& value)
{
    switch (value.getKind()) {
    case AttributeVariant::kInteger:
        return appendInt(name, value.getInt()) ? kResultOk : kResultFalse;
    case AttributeVariant::kFloat:
        return appendFloat(name, value.getFloat()) ? kResultOk : kResultFalse;
    case AttributeVariant::kText8:
        // Joins a UTF-16 list, so nextValue later gives this item back as wide text.
        return appendString(name, value.getText8()) ? kResultOk : kResultFalse;
    case AttributeVariant::kText16:
        return appendWideString(name, value.getText16(), true) ? kResultOk : kResultFalse;
    case AttributeVariant::kObject: {
        CmObject* object = libraryObjectOf(value);
        if (!object)
            return kResultFalse;
        // Sets go to a sub-list instead of an object list, and that list holds a reference even
        // when the record owned none.
        if (auto* set = asType<FAttributes>(object)) {
            // The sub-list keeps a reference of its own: the record's, when it owned one.
            IPtr<FUnknown> reference = value.isOwner() ? value.takeObject() : IPtr<FUnknown>();
            set->addRef();
            return appendAttributes(name, set) ? kResultOk : kResultFalse;
        }
        const bool adopt = value.isOwner();
        // The extra reference is for the list to adopt. If the append is refused, for instance by
        // a list of the other ownership, it is dropped again and the record still owns its object.
        if (adopt)
            object->addRef();
        if (!appendObject(name, object, adopt)) {
            if (adopt)
                object->release();
            return kResultFalse;
        }
        if (adopt)
            static_cast<void>(value.takeObject()); // the set now holds that reference
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

ResultCode FAttributes::nextValue(const char* name, AttributeVariant& value)
{
    // The name holds one value, so at most one of these list types matches. With two items,
    // successive calls give the first, the second, kResultFalse, and then the first again, because
    // the end rewinds the cursor.
    if (FIntList* list = listOf<FIntList>(name)) {
        const std::int32_t index = list->next();
        if (index < 0)
            return kResultFalse;
        value.setInt(list->at(index));
        return kResultOk;
    }
    if (FFloatList* list = listOf<FFloatList>(name)) {
        const std::int32_t index = list->next();
        if (index < 0)
            return kResultFalse;
        value.setFloat(list->at(index));
        return kResultOk;
    }
    if (FStringList* list = listOf<FStringList>(name)) {
        const std::int32_t index = list->next();
        if (index < 0)
            return kResultFalse;
        value.setText(list->at(index));
        return kResultOk;
    }
    if (FSubList* list = listOf<FSubList>(name)) {
        const std::int32_t index = list->next();
        if (index < 0)
            return kResultFalse;
        // The record gets its own reference, so the nested set stays valid for it if the list
        // later changes.
        value.holdObject(IPtr<FUnknown>(static_cast<FObject*>(list->at(index))));
        return kResultOk;
    }
    // Asking for the base class accepts library objects of whatever class; null means the end of
    // the list or no object list.
    const IPtr<CmObject> item = nextObject(name, CmObject::kClassName);
    if (!item)
        return kResultFalse;
    // Reading therefore changes the list: a second walk finds this string empty.
    if (auto* string = asType<CmString>(item.get())) {
        // The item hands its text over and is left empty.
        string->takeToVariant(value);
        return kResultOk;
    }
    value.holdObject(IPtr<FUnknown>(static_cast<FObject*>(item.get())));
    return kResultOk;
}
