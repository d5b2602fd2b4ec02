/*
 * Compares a module's bundle on disk with what its cache group recorded. of() reads the current
 * stamp, recordIn() writes it into a group, and isRecordedIn() checks a group against it, so the
 * two must agree on the keys and on the narrowing to 32 bits. A part that could not be read stays
 * empty in the stamp.
 */
#include "services/modules/detail/BundleStamp.h"

#include "files/filesystem/FNFileSystem.h"
#include "objects/CmTime.h"
#include "platform/Bundle.h"
#include "services/modules/FModuleBase.h"
#include "services/modules/FModuleManager.h"

#include <algorithm>

namespace Services::detail {

namespace {

std::optional<std::uint32_t> modifiedSeconds(const std::string& posix, std::int16_t kind)
{
    String text;
    if (posix.empty() || !text.fromUtf8(posix.c_str()))
        return std::nullopt;
    FNPath path(text.text16(), kind);
    CmTime modified;
    CmTime created;
    if (!nativeFileSystem().getFileTimes(&path, modified, created))
        return std::nullopt;
    return modified.getSeconds();
}

} // namespace

BundleStamp BundleStamp::of(const FModuleBase& module)
{
    BundleStamp stamp;
    const FNPath* path = module.getPath();
    if (path == nullptr)
        return stamp;
    const std::string folder = path->getPosixText();
    const auto folderTime = modifiedSeconds(folder, FPath::kFolder);
    const auto binaryTime = modifiedSeconds(module.getExecutablePath(), FPath::kFile);
    // Both times are needed: with one missing, lastModified stays empty and isRecordedIn() answers
    // false. Folder 100 and binary 250 give 250.
    if (folderTime && binaryTime)
        stamp.lastModified = std::int32_t(std::max(*folderTime, *binaryTime));
    if (const std::string version = Platform::Bundle(folder).copyVersion(); !version.empty())
        static_cast<void>(stamp.version.fromUtf8(version.c_str())); // a version that is not UTF-8 counts as none
    return stamp;
}

bool BundleStamp::isRecordedIn(const FDefaults& group) const
{
    std::int32_t recorded = 0;
    // Tests equality, not order, so a bundle replaced by an older one counts as changed too.
    if (!lastModified || !group.getInt(FModuleManager::kLastModifiedKey, &recorded) || recorded != *lastModified)
        return false;
    // A stamp without a version matches on the time alone, even when the group holds a version.
    if (version.isEmpty())
        return true;
    const char16_t* recordedVersion = group.getWideString(FModuleManager::kBundleVersionKey);
    return recordedVersion && String(version).compare(ConstString(recordedVersion), CaseMode::Sensitive) == 0;
}

void BundleStamp::recordIn(FDefaults& group) const
{
    if (lastModified)
        group.setInt(FModuleManager::kLastModifiedKey, *lastModified);
    if (!version.isEmpty())
        group.setWideString(FModuleManager::kBundleVersionKey, String(version).text16());
}

} // namespace Services::detail
