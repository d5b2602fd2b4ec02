#include "tests/objects/MemoryAttributeSet.h"

#include "core/String.h"
#include "objects/CmObject.h"

namespace TestSupport {

MemoryAttributeSet::~MemoryAttributeSet()
{
    for (auto& [name, list] : m_lists)
        if (list.adopts)
            for (CmObject* object : list.objects)
                object->release();
}

bool MemoryAttributeSet::setInt(const char* name, std::int64_t value, std::int32_t)
{
    m_integers[name] = value;
    return true;
}

bool MemoryAttributeSet::getInt(const char* name, std::int64_t& value)
{
    const auto found = m_integers.find(name);
    if (found == m_integers.end())
        return false;
    value = found->second;
    return true;
}

bool MemoryAttributeSet::appendObject(const char* name, CmObject* object, bool adopt)
{
    const auto entry = m_lists.try_emplace(name, ObjectList { adopt, {}, 0 }).first;
    if (entry->second.adopts != adopt)
        return false;
    entry->second.objects.push_back(object);
    return true;
}

IPtr<CmObject> MemoryAttributeSet::nextObject(const char* name, const char* className)
{
    const auto found = m_lists.find(name);
    if (found == m_lists.end())
        return {};
    ObjectList& list = found->second;
    if (list.position >= list.objects.size()) {
        list.position = 0;
        return {};
    }
    CmObject* object = list.objects[list.position++];
    if (className && !object->isTypeOf(className))
        return {};
    return object;
}

bool MemoryAttributeSet::setText(const char* name, const ConstString& text)
{
    String wide(text);
    m_texts[name] = std::u16string(wide.text16(), std::size_t(wide.length()));
    return true;
}

bool MemoryAttributeSet::getText(const char* name, String& text)
{
    const auto found = m_texts.find(name);
    if (found == m_texts.end())
        return false;
    text.assign(found->second.c_str(), std::int32_t(found->second.size()));
    return true;
}

bool MemoryAttributeSet::storeObject(const char* name, const CmObject& object)
{
    auto nested = std::make_unique<MemoryAttributeSet>();
    if (!object.storeAttributes(*nested))
        return false;
    m_sets[name] = std::move(nested);
    return true;
}

bool MemoryAttributeSet::restoreObject(const char* name, CmObject& object)
{
    const auto found = m_sets.find(name);
    return found != m_sets.end() && object.restoreAttributes(*found->second);
}

MemoryAttributeSet* MemoryAttributeSet::nestedSet(const std::string& name) const
{
    const auto found = m_sets.find(name);
    return found == m_sets.end() ? nullptr : found->second.get();
}

std::vector<CmObject*> MemoryAttributeSet::listOf(const std::string& name) const
{
    const auto found = m_lists.find(name);
    return found == m_lists.end() ? std::vector<CmObject*> {} : found->second.objects;
}

} // namespace TestSupport
