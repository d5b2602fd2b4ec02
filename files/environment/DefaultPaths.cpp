/*
 * Saves a path as 16-bit text under a key in the preference pool, and restores it from there. Both
 * directions fetch the pool anew for each call and answer false when it cannot be had.
 */
#include "files/paths/FNPath.h"

#include "core/base/ClassFactory.h"
#include "files/paths/FFileType.h"
#include "files/settings/IDefaultPool3.h"

// Remembered paths live in the application's preference pool, which the attribute layer hands out
// through the class registry.

namespace {

constexpr const char* kGroup = "Default Paths";

IPtr<IDefaultPool3> applicationPool()
{
    ClassFactory* factory = ClassFactory::instance(false);
    IPtr<FUnknown> made = factory ? factory->createByClassId(IDefaultPool3::iid) : IPtr<FUnknown>();
    void* pool = nullptr;
    if (!made || made->queryInterface(IDefaultPool3::iid, &pool) != kResultOk)
        return {};
    // The query already handed over a reference, so it is adopted without adding another.
    return adopt(static_cast<IDefaultPool3*>(pool));
}

} // namespace

bool FNPath::storeDefaultPath(const char* key) const
{
    // A null or empty key never reaches the pool.
    IPtr<IDefaultPool3> pool = key && *key ? applicationPool() : IPtr<IDefaultPool3>();
    if (!pool)
        return false;
    String text;
    getFullPath(text);
    static_cast<void>(text.convertTo16Bit()); // a path text always widens
    return pool->setWideString(kGroup, key, text.text16());
}

bool FNPath::loadDefaultPath(const char* key)
{
    IPtr<IDefaultPool3> pool = key && *key ? applicationPool() : IPtr<IDefaultPool3>();
    const char16_t* text = pool ? pool->getWideString(kGroup, key) : nullptr;
    if (!text)
        return false;
    // Copied while the pool is still held. A failed conversion returns before this path is
    // changed.
    String utf8(text);
    if (!utf8.convertTo8Bit(CodePage::UTF8))
        return false;
    // Kind and flags are saved around setPosixPath and put back, so only the location and file
    // type change; the type returns to its default.
    const std::int16_t kind = getKind();
    const std::uint16_t flags = getFlags();
    setPosixPath(utf8.text8());
    setKind(kind);
    setFlags(flags);
    setFileType(FFileType());
    return true;
}
