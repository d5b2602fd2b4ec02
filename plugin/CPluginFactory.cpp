/*
 * Keeps a table of plug-in classes and answers the host's questions from it, by index for
 * descriptions and by class ID for creation. Registration puts an 8-bit and a 16-bit record into
 * each entry, so the lookups only copy what is already there. A class must be registered before it
 * can be counted, described or created. The object lives by its reference count, and its
 * destructor withdraws it from the module state.
 */
#include "plugin/CPluginFactory.h"

#include "plugin/detail/ModuleState.h"

#include <cstring>
#include <new>

using namespace RemoteVUX::detail;

CPluginFactory::CPluginFactory(const PluginFactoryInfo& info)
    : m_info(info)
{ }

CPluginFactory::~CPluginFactory()
{
    // Cleared only while it still points here, so the end of one factory leaves another's
    // registration in place.
    if (ModuleState* state = moduleState(); state && state->factory == this)
        state->factory = nullptr;
}

ResultCode CPluginFactory::queryInterface(const TUID& iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginFactory::iid) || iidEqual(iid, IPluginFactory2::iid)
        || iidEqual(iid, IPluginFactory3::iid)) {
        addRef();
        *object = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t CPluginFactory::addRef()
{
    return std::uint32_t(m_refCount.fetch_add(1) + 1);
}

std::uint32_t CPluginFactory::release()
{
    // The count comes from this call's own fetch_sub, so of several threads releasing at once only
    // the one that takes it from 1 to 0 deletes. The return value uses this local because the
    // members may be gone by then.
    const std::int32_t count = m_refCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return std::uint32_t(count > 0 ? count : 0);
}

ResultCode CPluginFactory::getFactoryInfo(PluginFactoryInfo* info)
{
    if (info)
        *info = m_info;
    return kResultOk;
}

std::int32_t CPluginFactory::countClasses()
{
    return std::int32_t(m_classes.size());
}

// Points into the vector's storage, so it holds only until the next registration or removal.
const CPluginFactory::ClassEntry* CPluginFactory::entryAt(std::int32_t index) const
{
    if (index < 0 || std::size_t(index) >= m_classes.size())
        return nullptr;
    return &m_classes[std::size_t(index)];
}

ResultCode CPluginFactory::getClassInfo(std::int32_t index, PluginClassInfo* info)
{
    const ClassEntry* entry = entryAt(index);
    if (!entry || !info)
        return kInvalidArgument;
    if (entry->unicodeOnly) {
        // Bytes past the basic size stay untouched, here and in the copy below: a caller's buffer
        // need hold no more than that.
        std::memset(info, 0, PluginClassInfo::kBasicSizeBytes);
        return kResultFalse;
    }
    std::memcpy(info, &entry->info, PluginClassInfo::kBasicSizeBytes);
    return kResultOk;
}

ResultCode CPluginFactory::getClassInfo2(std::int32_t index, PluginClassInfo* info)
{
    const ClassEntry* entry = entryAt(index);
    if (!entry || !info)
        return kInvalidArgument;
    if (entry->unicodeOnly) {
        std::memset(info, 0, sizeof *info);
        return kResultFalse;
    }
    *info = entry->info;
    return kResultOk;
}

ResultCode CPluginFactory::getClassInfoUnicode(std::int32_t index, PluginClassInfoUnicode* info)
{
    // No test of unicodeOnly is needed, as both ways of registering fill the 16-bit record.
    const ClassEntry* entry = entryAt(index);
    if (!entry || !info)
        return kInvalidArgument;
    *info = entry->unicodeInfo;
    return kResultOk;
}

ResultCode CPluginFactory::createInstance(const TUID& classId, const TUID& interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    // Duplicate IDs are not refused on registration; the first match decides, even when its
    // creation fails.
    for (const ClassEntry& entry : m_classes) {
        if (std::memcmp(entry.info.classId, classId, sizeof(TUID)) != 0)
            continue;
        FUnknown* created = entry.create(entry.userData);
        if (!created)
            return kNoInterface;
        const ResultCode result = created->queryInterface(interfaceId, object);
        // Gives up the creation reference after the query took the caller's: 1, 2, then 1 again.
        // Released first, the object would be gone before the query.
        created->release();
        if (result != kResultOk) {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kNoInterface;
}

ResultCode CPluginFactory::setHostContext(FUnknown*)
{
    return kResultOk;
}

bool CPluginFactory::addEntry(const ClassEntry& entry)
{
    try {
        // Room is made in steps: with ten entries in a full table, the eleventh reserves at least
        // twenty.
        if (m_classes.size() == m_classes.capacity())
            m_classes.reserve(m_classes.size() + kGrowBy);
        m_classes.push_back(entry);
        return true;
    } catch (const std::bad_alloc&) {
        return false; // the table stays as it was
    }
}

bool CPluginFactory::registerClass(const PluginClassInfo* info, CreateFunction create, void* userData)
{
    if (!info || !create)
        return false;
    ClassEntry entry {};
    entry.info = *info;
    convertClassInfoToUnicode(entry.unicodeInfo, *info);
    entry.create = create;
    entry.userData = userData;
    return addEntry(entry);
}

bool CPluginFactory::registerBasicClass(const PluginClassInfo* info, CreateFunction create, void* userData)
{
    if (!info)
        return false;
    PluginClassInfo whole {};
    std::memcpy(&whole, info, PluginClassInfo::kBasicSizeBytes);
    return registerClass(&whole, create, userData);
}

bool CPluginFactory::registerUnicodeClass(const PluginClassInfoUnicode* info, CreateFunction create, void* userData)
{
    if (!info || !create)
        return false;
    ClassEntry entry {};
    // Lookups by ID compare only the 8-bit record, so it needs the class ID even here.
    std::memcpy(entry.info.classId, info->classId, sizeof entry.info.classId);
    entry.unicodeInfo = *info;
    entry.create = create;
    entry.userData = userData;
    entry.unicodeOnly = true;
    return addEntry(entry);
}

bool CPluginFactory::isClassRegistered(const TUID& classId) const
{
    for (const ClassEntry& entry : m_classes)
        if (std::memcmp(entry.info.classId, classId, sizeof(TUID)) == 0)
            return true;
    return false;
}

void CPluginFactory::removeAllClasses()
{
    m_classes.clear();
}
