/*
 * Keeps lists of values under names in an attribute set and reads them back one item at a time. An
 * append goes through makeList, which finds the list under the name or creates it on first use. A
 * next call asks the list itself for a position and answers false or empty when that position is
 * negative. The cursor belongs to the list, so readers of one name share it, and rewindList or
 * rewindAllLists puts it back to the start for another pass.
 */
#include "attributes/FAttributes.h"

#include "attributes/detail/AsType.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "core/text/String.h"

using Attributes::detail::asType;

// Null means either that the name is missing or that its entry is of another type; callers can't
// tell the two apart.
template <typename T> T* FAttributes::listOf(const char* name) const
{
    return asType<T>(objectOf(name));
}

// The other files of the class use these; an inlined use here need not leave them for the linker.
template FIntList* FAttributes::listOf<FIntList>(const char*) const;
template FFloatList* FAttributes::listOf<FFloatList>(const char*) const;
template FStringList* FAttributes::listOf<FStringList>(const char*) const;
template FSubList* FAttributes::listOf<FSubList>(const char*) const;

// The arguments count only when the list is created. An existing list comes back with the settings
// it was made with, which is why the string and object appends compare ownership before they call
// this.
template <typename T, typename... Args> T* FAttributes::makeList(const char* name, Args&&... args)
{
    if (T* list = listOf<T>(name))
        return list;
    auto list = makeObject<T>(std::forward<Args>(args)...);
    // Fetched before take(), which gives up the reference held here so that the entry can adopt
    // it.
    T* made = list.get();
    static_cast<void>(m_list.setObject(name, list.take(), Ownership::Adopt)); // never null
    return made;
}

bool FAttributes::appendInt(const char* name, std::int64_t value)
{
    makeList<FIntList>(name)->append(value);
    return true;
}

bool FAttributes::nextInt(const char* name, std::int64_t& value)
{
    FIntList* list = listOf<FIntList>(name);
    // A missing list yields the same -1 as a list with nothing left, so one test covers both.
    const std::int32_t index = list ? list->next() : -1;
    if (index < 0)
        return false;
    value = list->at(index);
    return true;
}

bool FAttributes::nextInt(const char* name, std::int32_t& value)
{
    // The 64-bit local keeps value untouched when there is no item. The cast below keeps the low
    // 32 bits: a stored 4294967301 arrives as 5.
    std::int64_t wide = 0;
    if (!nextInt(name, wide))
        return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

bool FAttributes::nextInt(const char* name, std::int16_t& value)
{
    std::int64_t wide = 0;
    if (!nextInt(name, wide))
        return false;
    // Keeps the low 16 bits, so a stored 70000 arrives as 4464.
    value = static_cast<std::int16_t>(wide);
    return true;
}

bool FAttributes::appendFloat(const char* name, double value)
{
    makeList<FFloatList>(name)->append(value);
    return true;
}

bool FAttributes::nextFloat(const char* name, double& value)
{
    FFloatList* list = listOf<FFloatList>(name);
    const std::int32_t index = list ? list->next() : -1;
    if (index < 0)
        return false;
    value = list->at(index);
    return true;
}

bool FAttributes::appendWideString(const char* name, const char16_t* text, bool copy)
{
    if (!text)
        return false;
    FStringList* existing = listOf<FStringList>(name);
    // Ownership is a setting of the whole list, not of an item. A request for the other mode is
    // refused before anything is appended.
    if (existing && existing->ownsTexts() != copy)
        return false;
    makeList<FStringList>(name, copy)->append(text);
    return true;
}

bool FAttributes::appendString(const char* name, const char* text)
{
    if (!text)
        return false;
    FStringList* existing = listOf<FStringList>(name);
    // The converted text below lives in a local String that ends with this call, so a list that
    // merely borrows its texts can't take it.
    if (existing && !existing->ownsTexts())
        return false;
    FStringList* list = makeList<FStringList>(name, true);
    // Empty text adds no item, but the list has been made by now: a fresh name ends up with a list
    // whose count is 0.
    if (*text == '\0')
        return true;
    String wide(text);
    if (!wide.convertTo16Bit())
        return false;
    list->append(wide.text16());
    return true;
}

bool FAttributes::nextString(const char* name, String& text)
{
    FStringList* list = listOf<FStringList>(name);
    const std::int32_t index = list ? list->next() : -1;
    if (index < 0)
        return false;
    text.assign(list->at(index));
    return true;
}

bool FAttributes::appendObject(const char* name, CmObject* object, bool adopt)
{
    FObjectList* existing = listOf<FObjectList>(name);
    // As with texts, one list either adopts its objects or doesn't, and a mismatch is refused with
    // the list unchanged.
    if (existing && existing->adopts() != adopt)
        return false;
    return makeList<FObjectList>(name, adopt)->append(object);
}

IPtr<CmObject> FAttributes::nextObject(const char* name, const char* className)
{
    CmObject* item = nullptr;
    // Serves both object lists and lists of sets. Items of an object list go through resolved(),
    // so a placeholder is answered with the object it holds.
    if (FObjectList* objects = listOf<FObjectList>(name)) {
        const std::int32_t index = objects->next();
        if (index < 0)
            return {};
        item = resolved(objects->at(index));
    } else if (FSubList* sets = listOf<FSubList>(name)) {
        const std::int32_t index = sets->next();
        if (index < 0)
            return {};
        item = sets->at(index);
    }
    // The position has already been taken from next(), and nothing here gives it back when the
    // class doesn't match.
    if (!item || (className && !item->isTypeOf(className, true)))
        return {};
    return item;
}

bool FAttributes::appendAttributes(const char* name, FAttributes* set)
{
    // Null must stay out of the list: rewindAllLists and makeSelfContained call methods on the
    // items without a check.
    if (!set)
        return false;
    return makeList<FSubList>(name)->append(set);
}

IPtr<FAttributes> FAttributes::nextAttributes(const char* name)
{
    FSubList* list = listOf<FSubList>(name);
    const std::int32_t index = list ? list->next() : -1;
    if (index < 0)
        return {};
    return list->at(index);
}

bool FAttributes::restoreNextObject(const char* name, CmObject& object)
{
    const IPtr<FAttributes> state = nextAttributes(name);
    return state && object.restoreAttributes(*state);
}

std::int32_t FAttributes::getListCount(const char* name)
{
    // Asks for the base class FAttrList, so the item type of the list doesn't matter.
    const FAttrList* list = listOf<FAttrList>(name);
    return list ? list->count() : 0;
}

ResultCode FAttributes::rewindList(const char* name)
{
    FAttrList* list = listOf<FAttrList>(name);
    if (!list)
        return kResultFalse;
    list->setCursor(0);
    return kResultOk;
}

ResultCode FAttributes::rewindAllLists()
{
    rewindAllLists(0);
    return kResultOk;
}

// Const although it moves cursors, since those live in the lists and not in the set.
void FAttributes::rewindAllLists(std::int32_t depth) const
{
    // A set that holds itself, directly or deeper, is walked only so far.
    if (depth >= kMaxNesting)
        return;
    for (std::int32_t index = 0; index < m_list.count(); ++index) {
        CmObject* object = m_list.at(index)->getObject();
        if (FAttributes* nested = asType<FAttributes>(object)) {
            nested->rewindAllLists(depth + 1);
        } else if (FAttrList* list = asType<FAttrList>(object)) {
            list->setCursor(0);
            // The list's own cursor is reset above; the sets it holds have lists of their own,
            // which need the same one level deeper.
            if (FSubList* sets = asType<FSubList>(object))
                for (std::int32_t item = 0; item < sets->count(); ++item)
                    sets->at(item)->rewindAllLists(depth + 1);
        }
    }
}
