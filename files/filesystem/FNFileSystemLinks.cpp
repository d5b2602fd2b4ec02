#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"
#include "platform/SymbolicLinks.h"

#include <filesystem>
#include <optional>

// Symbolic links, the aliases of this system, and the desktop services it has not.

namespace {

using Files::detail::PathRoute;

// The absolute text a link's text names: a relative one is read from the link's own folder (with
// that folder's links resolved, so ".." steps out of the folder the link really lies in).
std::string targetTextOf(const FNPath& link, const std::string& linkText)
{
    std::filesystem::path target(linkText);
    if (target.is_relative()) {
        auto folder = makeObject<FNPath>(link);
        const std::string folderText = folder->ascend() ? folder->getPosixText() : std::string();
        const std::string resolved = folderText.empty() ? std::string() : Platform::resolvedPath(folderText.c_str());
        if (resolved.empty())
            return {};
        target = std::filesystem::path(resolved) / target;
    }
    std::string normal = target.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

bool exists(const std::string& posix)
{
    return !posix.empty() && Platform::examineItem(posix.c_str(), Platform::Links::Examine).has_value();
}

} // namespace

bool FNFileSystem::resolveAlias(FPath* path)
{
    if (!path || !path->isTypeOf(FNPath::kClassName))
        return false;
    auto& link = static_cast<FNPath&>(*path);
    const std::string posix = link.getPosixText();
    std::string linkText;
    if (posix.empty() || !Platform::readLinkText(posix.c_str(), linkText) || linkText.empty())
        return false;
    const std::string targetText = targetTextOf(link, linkText);
    auto target = makeObject<FNPath>();
    if (targetText.empty() || !target->setSystemPath(targetText.c_str()) || !fileExists(target.get()))
        return false;
    const auto status = Platform::examineItem(targetText.c_str(), Platform::Links::Follow);
    target->setKind(status && status->kind == Platform::ItemStatus::Kind::Folder ? FPath::kFolder : FPath::kFile);
    link.assign(*target);
    return true;
}

bool FNFileSystem::isSymbolicLink(FPath* path)
{
    const std::string posix = PathRoute(path).posix();
    const auto status = posix.empty() ? std::nullopt : Platform::examineItem(posix.c_str(), Platform::Links::Examine);
    return status && status->kind == Platform::ItemStatus::Kind::Link;
}

bool FNFileSystem::readSymbolicLink(FPath* path, String& text)
{
    const std::string posix = PathRoute(path).posix();
    std::string linkText;
    return !posix.empty() && Platform::readLinkText(posix.c_str(), linkText) && text.fromUtf8(linkText.c_str());
}

bool FNFileSystem::createSymbolicLink(FPath* target, FPath* link)
{
    const PathRoute linkRoute(link);
    const std::string targetText = PathRoute(target).posix();
    const std::string linkText = linkRoute.posix();
    if (targetText.empty() || linkText.empty() || !Platform::makeLink(targetText.c_str(), linkText.c_str()))
        return false;
    notifyChange(FileSystemChange::Kind::Created, linkRoute.native().get(), nullptr);
    return true;
}

bool FNFileSystem::canCreateAlias(FPath* path, FPath* target)
{
    return exists(PathRoute(path).posix()) && exists(PathRoute(target).posix());
}

// Opening documents with applications and revealing items need the desktop's launch service,
// which this system does not have: both answer false.
bool FNFileSystem::openDocument(const char16_t*, FPath*)
{
    return false;
}

bool FNFileSystem::revealInFinder(FPath*)
{
    return false;
}
