/*
 * Builds the category and command records handed to clients and writes their texts into an
 * attribute set. A command record holds its category by value, so storing the command also stores
 * the category as a nested object, and a clone shares no text with its source. Data flows outwards
 * only.
 */
#include "plugin/commands/ActionRecords.h"

#include "core/text/ConstString.h"
#include "objects/IAttributeSet.h"

#include <utility>

namespace RemoteVUX {

ICategoryImpl::ICategoryImpl(std::string nameText, std::u16string titleText)
    : name(std::move(nameText))
    , title(std::move(titleText))
{ }

// The base is default-constructed rather than copied, so the new record starts with base state of
// its own and takes only the two texts.
ICategoryImpl::ICategoryImpl(const ICategoryImpl& other)
    : CmObject()
    , name(other.name)
    , title(other.title)
{ }

bool ICategoryImpl::storeAttributes(IAttributeSet& attributes) const
{
    // The chain stops at the first text that cannot be stored and answers false; the title is then
    // not tried.
    return attributes.setText("category", ConstString(name.c_str()))
        && attributes.setText("categoryTitle", ConstString(title.c_str()));
}

bool ICategoryImpl::restoreAttributes(IAttributeSet&)
{
    return false;
}

IPtr<CmObject> ICategoryImpl::clone() const
{
    return makeObject<ICategoryImpl>(*this);
}

// Both 8-bit names come first, then both 16-bit titles. Swapping two of the same type still
// compiles.
IActionImpl::IActionImpl(
    std::string categoryName, std::string nameText, std::u16string categoryTitle, std::u16string titleText)
    : category(std::move(categoryName), std::move(categoryTitle))
    , name(std::move(nameText))
    , title(std::move(titleText))
{ }

IActionImpl::IActionImpl(const ICategoryImpl& categoryRecord, std::string nameText, std::u16string titleText)
    : category(categoryRecord)
    , name(std::move(nameText))
    , title(std::move(titleText))
{ }

IActionImpl::IActionImpl(const IActionImpl& other)
    : CmObject()
    , category(other.category)
    , name(other.name)
    , title(other.title)
{ }

bool IActionImpl::storeAttributes(IAttributeSet& attributes) const
{
    // The category goes last, through its own storeAttributes, so its keys stay apart from the
    // command's.
    return attributes.setText("action", ConstString(name.c_str()))
        && attributes.setText("actionTitle", ConstString(title.c_str()))
        && attributes.storeObject("categoryObject", category);
}

bool IActionImpl::restoreAttributes(IAttributeSet&)
{
    return false;
}

IPtr<CmObject> IActionImpl::clone() const
{
    return makeObject<IActionImpl>(*this);
}

} // namespace RemoteVUX
