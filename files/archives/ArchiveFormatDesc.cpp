#include "files/archives/ArchiveFormatDesc.h"

#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<ArchiveFormatDesc> formats;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

template <typename Test> std::optional<ArchiveFormatDesc> findFirst(Test&& accepts)
{
    Registry& formats = registry();
    const std::lock_guard guard(formats.lock);
    for (const ArchiveFormatDesc& format : formats.formats)
        if (accepts(format))
            return format;
    return std::nullopt;
}

} // namespace

void ArchiveFormatDesc::registerFormat(std::int32_t typeCode, std::int16_t version, bool isDefault)
{
    Registry& formats = registry();
    const std::lock_guard guard(formats.lock);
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
