#include "tests/objects/MemoryAttributeSet.h"

#include "objects/CmObject.h"

namespace TestSupport {

MemoryAttributeSet::~MemoryAttributeSet()
{
    for (auto& [name, list] : m_lists)
        if (list.adopts)
            for (CmObject* object : list.objects)
                object->release();
    for (auto& [name, entry] : m_objects)
        if (entry.second)
            entry.first->release();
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

bool MemoryAttributeSet::setObject(const char* name, CmObject* object, std::int16_t ownership)
{
    if (!object)
        return true;
    if (ownership == 2)
        object->addRef();
    const auto [entry, added] = m_objects.try_emplace(name, object, ownership == 1 || ownership == 2);
    if (!added) {
        if (entry->second.second)
            entry->second.first->release();
        entry->second = { object, ownership == 1 || ownership == 2 };
    }
    return true;
}

IPtr<CmObject> MemoryAttributeSet::getObject(const char* name, const char* className)
{
    const auto found = m_objects.find(name);
    if (found == m_objects.end() || (className && !found->second.first->isTypeOf(className)))
        return {};
    return found->second.first;
}

std::vector<CmObject*> MemoryAttributeSet::listOf(const std::string& name) const
{
    const auto found = m_lists.find(name);
    return found == m_lists.end() ? std::vector<CmObject*> {} : found->second.objects;
}

} // namespace TestSupport
