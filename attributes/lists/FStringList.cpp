/*
 * Reads go through the pointers in m_items whether or not the list owns the texts; adopt puts an
 * owned text's buffer into m_owned beside its pointer.
 */
#include "attributes/lists/FStringList.h"

#include <algorithm>
#include <string_view>

const MetaClass FStringList::kMetaClass("FStringList", &createCmObject<FStringList>, nullptr, &FAttrList::kMetaClass);

namespace {

std::unique_ptr<char16_t[]> copyOf(const char16_t* text)
{
    const std::u16string_view view(text);
    // The extra unit is the closing zero, already set because make_unique clears the array.
    auto copy = std::make_unique<char16_t[]>(view.size() + 1);
    std::copy(view.begin(), view.end(), copy.get());
    return copy;
}

} // namespace

void FStringList::append(const char16_t* text)
{
    if (m_ownsTexts)
        adopt(copyOf(text));
    else
        m_items.push_back(text);
}

void FStringList::adopt(std::unique_ptr<char16_t[]> text)
{
    m_items.push_back(text.get());
    m_owned.push_back(std::move(text));
}

void FStringList::ownTexts()
{
    if (m_ownsTexts)
        return;
    std::vector<const char16_t*> borrowed;
    borrowed.swap(m_items);
    // Set before the loop, since append would otherwise store the borrowed pointers again instead
    // of copying the texts.
    m_ownsTexts = true;
    for (const char16_t* text : borrowed)
        append(text);
}

IPtr<CmObject> FStringList::clone() const
{
    auto copy = makeObject<FStringList>(true);
    for (const char16_t* text : m_items)
        copy->append(text);
    return copy;
}
