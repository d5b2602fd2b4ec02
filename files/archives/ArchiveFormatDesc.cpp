/*
 * Keeps the process-wide list of archive formats behind one mutex. Registration appends to it, and
 * both lookups run their test through findFirst, which walks the list from the front.
 */
#include "files/archives/ArchiveFormatDesc.h"

#include "core/base/Singleton.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<ArchiveFormatDesc> formats;
};

std::atomic<Registry*> s_registry = nullptr;

// Null once the module has unloaded.
Registry* registry()
{
    return processObject(s_registry);
}

template <typename Test> std::optional<ArchiveFormatDesc> findFirst(Test&& accepts)
{
    Registry* registered = registry();
    // With the registry gone, a lookup answers as if no format matched.
    if (!registered)
        return std::nullopt;
    Registry& formats = *registered;
    const std::lock_guard guard(formats.lock);
    // The match is returned by value, so the caller's copy stays valid after the lock is released
    // and the vector grows.
    for (const ArchiveFormatDesc& format : formats.formats)
        if (accepts(format))
            return format;
    return std::nullopt;
}

} // namespace

void ArchiveFormatDesc::registerFormat(std::int32_t typeCode, std::int16_t version, bool isDefault)
{
    Registry* registered = registry();
    if (!registered)
        return;
    Registry& formats = *registered;
    const std::lock_guard guard(formats.lock);
    // Duplicates are kept: of two entries with one code, findByCode gives the earlier.
    formats.formats.push_back({ typeCode, version, isDefault });
}

std::optional<ArchiveFormatDesc> ArchiveFormatDesc::findByCode(std::int32_t typeCode)
{
    return findFirst([typeCode](const ArchiveFormatDesc& format) { return format.typeCode == typeCode; });
}

std::optional<ArchiveFormatDesc> ArchiveFormatDesc::findDefault(std::int16_t version)
{
    return findFirst(
        [version](const ArchiveFormatDesc& format) { return format.isDefault && format.version == version; });
}
