/*
 * Keeps attributes in memory as a map from name to a variant, so that tests can store an object's
 * state, look at it and restore from it. Values enter through put, which also records the order of
 * first entry, and the getters convert between some of the kinds. Object lists live in a map of
 * their own, so a list and a value may share a name. Storing an object fills a nested set of this
 * same class, which restoring reads.
 */
#include "tests/objects/MemoryAttributeSet.h"

#include "core/text/String.h"
#include "objects/CmContainer.h"
#include "objects/CmObject.h"

#include <algorithm>
#include <cmath>

namespace TestSupport {

// Gives back the references that adopting lists took over; borrowing lists hold none. Single
// objects need no code here, because the IPtr in their variant releases them.
MemoryAttributeSet::~MemoryAttributeSet()
{
    for (auto& [name, list] : m_lists)
        if (list.adopts)
            for (CmObject* object : list.objects)
                object->release();
}

// A name set again keeps its first place in the order and takes the new value: a, b, a gives the
// names a, b. The check has to come before the insertion makes the name known.
void MemoryAttributeSet::put(const char* name, Value value)
{
    if (!m_values.contains(name))
        m_order.emplace_back(name);
    m_values.insert_or_assign(name, std::move(value));
}

void MemoryAttributeSet::erase(const char* name)
{
    m_values.erase(name);
    std::erase(m_order, std::string(name));
}

bool MemoryAttributeSet::hasInt(const std::string& name) const
{
    const auto found = m_values.find(name);
    return found != m_values.end() && std::holds_alternative<std::int64_t>(found->second);
}

bool MemoryAttributeSet::hasText(const std::string& name) const
{
    const auto found = m_values.find(name);
    return found != m_values.end()
        && (std::holds_alternative<std::string>(found->second)
            || std::holds_alternative<std::u16string>(found->second));
}

// The nested set is entered only after the object has stored itself, so a failure leaves this set
// and an earlier entry under the name as they were.
bool MemoryAttributeSet::storeObject(const char* name, const CmObject& object)
{
    auto nested = std::make_unique<MemoryAttributeSet>();
    if (!object.storeAttributes(*nested))
        return false;
    put(name, std::move(nested));
    return true;
}

bool MemoryAttributeSet::restoreObject(const char* name, CmObject& object)
{
    MemoryAttributeSet* nested = nestedSet(name);
    return nested && object.restoreAttributes(*nested);
}

MemoryAttributeSet* MemoryAttributeSet::nestedSet(const std::string& name) const
{
    const auto found = m_values.find(name);
    const auto* nested
        = found == m_values.end() ? nullptr : std::get_if<std::unique_ptr<MemoryAttributeSet>>(&found->second);
    return nested ? nested->get() : nullptr;
}

bool MemoryAttributeSet::setInt(const char* name, std::int64_t value, std::int32_t)
{
    put(name, value);
    return true;
}

// A known name answers true whatever its kind, with 0 where nothing can be converted; an unknown
// name leaves value untouched.
bool MemoryAttributeSet::getInt(const char* name, std::int64_t& value)
{
    const auto found = m_values.find(name);
    if (found == m_values.end())
        return false;
    // A double is cut toward zero, so 2.9 gives 2. The bound of 9e18 lies just under the int64
    // limit of about 9.22e18, because converting a double out of range is undefined; larger
    // values, infinities and NaN give 0.
    if (const auto* integer = std::get_if<std::int64_t>(&found->second))
        value = *integer;
    else if (const auto* number = std::get_if<double>(&found->second))
        value = std::isfinite(*number) && std::fabs(*number) < 9e18 ? std::int64_t(*number) : 0;
    else if (const auto* text = std::get_if<std::string>(&found->second))
        value = ConstString(text->c_str()).scanInt64(value) ? value : 0;
    else
        value = 0;
    return true;
}

bool MemoryAttributeSet::setFloat(const char* name, double value)
{
    put(name, value);
    return true;
}

// Unlike getInt, this scans no text for a number: a text gives 0 and still answers true.
bool MemoryAttributeSet::getFloat(const char* name, double& value)
{
    const auto found = m_values.find(name);
    if (found == m_values.end())
        return false;
    if (const auto* number = std::get_if<double>(&found->second))
        value = *number;
    else if (const auto* integer = std::get_if<std::int64_t>(&found->second))
        value = double(*integer);
    else
        value = 0;
    return true;
}

bool MemoryAttributeSet::setText(const char* name, const ConstString& text)
{
    // Copying by length stores zeros inside the text too; getText passes the text on as a C
    // string, which ends at the first of them.
    const auto length = std::size_t(text.length());
    if (text.isWide()) {
        const auto* units = static_cast<const char16_t*>(text.rawBuffer());
        put(name, units ? std::u16string(units, length) : std::u16string());
    } else {
        const auto* bytes = static_cast<const char*>(text.rawBuffer());
        put(name, bytes ? std::string(bytes, length) : std::string());
    }
    return true;
}

bool MemoryAttributeSet::getText(const char* name, String& text)
{
    const auto found = m_values.find(name);
    if (found == m_values.end())
        return false;
    if (const auto* text8 = std::get_if<std::string>(&found->second))
        text.assign(text8->c_str());
    else if (const auto* text16 = std::get_if<std::u16string>(&found->second))
        text.assign(text16->c_str());
    else
        return false;
    return true;
}

bool MemoryAttributeSet::setObject(const char* name, CmObject* object, std::int16_t ownership)
{
    // Null is accepted without making an entry, and a value already under the name stays.
    if (!object)
        return true;
    if (ownership == static_cast<std::int16_t>(Ownership::Adopt))
        put(name, adopt(object));
    else if (ownership == static_cast<std::int16_t>(Ownership::Share))
        put(name, IPtr<CmObject>(object));
    else
        put(name, BorrowedObject { object });
    return true;
}

CmObject* MemoryAttributeSet::objectOf(const std::string& name) const
{
    const auto found = m_values.find(name);
    if (found == m_values.end())
        return nullptr;
    if (const auto* held = std::get_if<IPtr<CmObject>>(&found->second))
        return held->get();
    if (const auto* borrowed = std::get_if<BorrowedObject>(&found->second))
        return borrowed->object;
    return nullptr;
}

IPtr<CmObject> MemoryAttributeSet::getObject(const char* name, const char* className)
{
    CmObject* object = objectOf(name);
    if (!object || (className && !object->isTypeOf(className)))
        return {};
    return object;
}

std::string MemoryAttributeSet::text8Of(const std::string& name) const
{
    const auto found = m_values.find(name);
    const auto* text = found == m_values.end() ? nullptr : std::get_if<std::string>(&found->second);
    return text ? *text : std::string();
}

std::u16string MemoryAttributeSet::text16Of(const std::string& name) const
{
    const auto found = m_values.find(name);
    const auto* text = found == m_values.end() ? nullptr : std::get_if<std::u16string>(&found->second);
    return text ? *text : std::u16string();
}

// The first call for a name fixes the list's mode, since try_emplace leaves an existing list
// alone. An object of the other mode is refused before it is entered, so its reference remains the
// caller's.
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
    // The end gives one empty result and restarts the walk: objects A and B come as A, B, empty,
    // A.
    if (list.position >= list.objects.size()) {
        list.position = 0;
        return {};
    }
    // The position moves on before the class check, so an object of another class costs one empty
    // result and the next call continues behind it.
    CmObject* object = list.objects[list.position++];
    if (className && !object->isTypeOf(className))
        return {};
    return object;
}

std::vector<CmObject*> MemoryAttributeSet::listOf(const std::string& name) const
{
    const auto found = m_lists.find(name);
    return found == m_lists.end() ? std::vector<CmObject*> {} : found->second.objects;
}

} // namespace TestSupport
