
/*
 * Keeps the entries in one vector that is searched from the front by name. Setters go through
 * replace, which empties an existing entry and reuses its place, except where they append; getters
 * go through find, which also demands the right kind. Object pointers are stored raw, so an entry
 * has to pass through giveBack before it is dropped or overwritten, or its references are never
 * released. Pointers and references to entries last only until the vector grows or an entry is
 * erased.
 */
#include "tests/objects/FakeAttributeSet.h"
#include <algorithm>
#include <cstring>

namespace TestSupport {

FakeAttributeSet::~FakeAttributeSet()
{
    for (Entry& entry : m_entries)
        giveBack(entry);
}

// Releases the objects only when the entry owns references to them. The list is cleared in both
// cases, so a second call finds nothing to release.
void FakeAttributeSet::giveBack(Entry& entry)
{
    if (entry.keepsReferences) {
        for (CmObject* object : entry.objects)
            object->release();
    }
    entry.objects.clear();
}

FakeAttributeSet::Entry* FakeAttributeSet::findAny(const char* name)
{
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.name == name; });
    return found == m_entries.end() ? nullptr : &*found;
}

// The first entry of that name decides: if its kind differs the answer is null, even when a later
// entry of the same name would fit.
FakeAttributeSet::Entry* FakeAttributeSet::find(const char* name, Kind kind)
{
    Entry* entry = findAny(name);
    return entry && entry->kind == kind ? entry : nullptr;
}

void FakeAttributeSet::remove(const char* name)
{
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.name == name; });
    if (found == m_entries.end())
        return;
    giveBack(*found);
    m_entries.erase(found);
}

// An existing entry keeps its position but loses its old value, list cursor and ownership flag; a
// new name goes to the end. The references are given back first, because assigning a fresh Entry
// would just forget the raw pointers.
FakeAttributeSet::Entry& FakeAttributeSet::replace(const char* name, Kind kind)
{
    Entry* entry = findAny(name);
    if (!entry) {
        m_entries.emplace_back();
        entry = &m_entries.back();
        entry->name = name;
    } else {
        giveBack(*entry);
        *entry = Entry();
        entry->name = name;
    }
    entry->kind = kind;
    return *entry;
}

bool FakeAttributeSet::setInt(const char* name, std::int64_t value, std::int32_t flags)
{
    Entry* entry = nullptr;
    // Appending lets a name occur more than once. Setting "a" to 1 and then appending 2 makes two
    // entries, and getInt still reads 1, the first.
    if (flags & kAppend) {
        m_entries.emplace_back();
        entry = &m_entries.back();
        entry->name = name;
        entry->kind = Kind::Integer;
    } else {
        entry = &replace(name, Kind::Integer);
    }
    entry->integer = value;
    return true;
}

bool FakeAttributeSet::getInt(const char* name, std::int64_t& value)
{
    const Entry* entry = find(name, Kind::Integer);
    if (!entry)
        return false;
    value = entry->integer;
    return true;
}

bool FakeAttributeSet::setFloat(const char* name, double value)
{
    replace(name, Kind::Float).floating = value;
    return true;
}

bool FakeAttributeSet::getFloat(const char* name, double& value)
{
    const Entry* entry = find(name, Kind::Float);
    if (!entry)
        return false;
    value = entry->floating;
    return true;
}

bool FakeAttributeSet::setText(const char* name, const ConstString& text, bool)
{
    replace(name, Kind::Text).text = String(text);
    return true;
}

bool FakeAttributeSet::getText(const char* name, String& text)
{
    const Entry* entry = find(name, Kind::Text);
    if (!entry)
        return false;
    text = entry->text;
    return true;
}

bool FakeAttributeSet::setObject(const char* name, CmObject* object, Ownership ownership)
{
    // Setting null removes the entry of that name, whatever its kind, and succeeds even when there
    // was none.
    if (!object) {
        remove(name);
        return true;
    }
    // The reference is taken before replace runs, since the old entry may hold the last reference
    // to this very object.
    if (ownership == Ownership::Share)
        object->addRef();
    Entry& entry = replace(name, Kind::Object);
    entry.objects.push_back(object);
    entry.keepsReferences = keepsReferences(ownership);
    return true;
}

IPtr<CmObject> FakeAttributeSet::getObject(const char* name, const char* className)
{
    const Entry* entry = find(name, Kind::Object);
    if (!entry)
        return {};
    // An entry of kind Object holds exactly one pointer, so front() is valid here.
    CmObject* object = entry->objects.front();
    if (className && !object->isTypeOf(className, true))
        return {};
    return object;
}

bool FakeAttributeSet::appendObject(const char* name, CmObject* object, bool adopt)
{
    // The first append fixes whether the list owns its objects, and a later append with the other
    // setting is refused, leaving the object with the caller. No reference is added: with adopt
    // the list takes over the caller's. A value of another kind under this name is replaced.
    Entry* entry = find(name, Kind::List);
    if (!entry) {
        entry = &replace(name, Kind::List);
        entry->keepsReferences = adopt;
    } else if (entry->keepsReferences != adopt) {
        return false;
    }
    entry->objects.push_back(object);
    return true;
}

IPtr<CmObject> FakeAttributeSet::nextObject(const char* name, const char* className)
{
    Entry* entry = find(name, Kind::List);
    if (!entry)
        return {};
    // The end is reported once with an empty result and the cursor goes back to 0, so the next
    // call starts a new round. An element of the wrong class also gives an empty result, but the
    // cursor has moved past it.
    if (entry->cursor >= entry->objects.size()) {
        entry->cursor = 0;
        return {};
    }
    CmObject* object = entry->objects[entry->cursor++];
    if (className && !object->isTypeOf(className, true))
        return {};
    return object;
}

ResultCode FakeAttributeSet::setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes, bool)
{
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    replace(name, Kind::Binary).bytes.assign(first, first + sizeBytes);
    return kResultOk;
}

std::int32_t FakeAttributeSet::getBinarySize(const char* name)
{
    const Entry* entry = find(name, Kind::Binary);
    return entry ? static_cast<std::int32_t>(entry->bytes.size()) : 0;
}

ResultCode FakeAttributeSet::getBinary(const char* name, void* destination, std::uint32_t sizeBytes)
{
    const Entry* entry = find(name, Kind::Binary);
    // Asking for more bytes than are stored fails and copies nothing; asking for fewer gives the
    // first ones.
    if (!entry || entry->bytes.size() < sizeBytes)
        return kResultFalse;
    std::memcpy(destination, entry->bytes.data(), sizeBytes);
    return kResultOk;
}

bool FakeAttributeSet::storeObject(const char* name, const CmObject& object)
{
    // The nested set is filled before replace is called, so a failed store leaves an earlier value
    // of that name in place.
    auto set = std::make_unique<FakeAttributeSet>();
    if (!object.storeAttributes(*set))
        return false;
    replace(name, Kind::Nested).set = std::move(set);
    return true;
}

bool FakeAttributeSet::restoreObject(const char* name, CmObject& object)
{
    Entry* entry = find(name, Kind::Nested);
    return entry && object.restoreAttributes(*entry->set);
}

std::u16string FakeAttributeSet::wideText(const char* name)
{
    Entry* entry = find(name, Kind::Text);
    if (!entry)
        return {};
    // The conversion works on a copy, so the stored text keeps its width.
    String copy(entry->text);
    return copy.text16();
}

} // namespace TestSupport
