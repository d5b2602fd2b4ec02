#pragma once

#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FFileSystem.h"
#include "files/paths/FNPath.h"

#include <string>

class CmContainer;
class IUrlPath;

namespace Files::detail {

// Where the native file system takes a path, decided in this one place:
// - Archive: the text begins with an archive scheme. Served by the mounted archive's file system
//   with the path inside it (both null when no archive is mounted there), never by the disk.
// - Native: a native path, or the path of a "file" URL (its path percent-unescaped): the disk.
// - Url: any other URL, served by its scheme's handler.
// - None: anything else, null included.
class PathRoute {
public:
    enum class Kind { None, Archive, Native, Url };

    explicit PathRoute(FPath* path);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isArchive() const { return m_kind == Kind::Archive; }
    // Archive routes: the mounted archive's file system (a reference held for the route) and the
    // path inside it; both null when nothing is mounted there.
    [[nodiscard]] FFileSystem* archiveSystem() const { return m_archiveSystem.get(); }
    [[nodiscard]] FPath* innerPath() const { return m_innerPath.get(); }
    [[nodiscard]] bool isMountedArchive() const { return m_archiveSystem && m_innerPath; }
    // Native routes: the path on disk, the caller's own object for a native path; null otherwise.
    [[nodiscard]] const IPtr<FNPath>& native() const { return m_native; }
    // Native routes: the path's POSIX text as it is now; empty otherwise and when too long.
    [[nodiscard]] std::string posix() const;
    // Url routes: the URL's view, borrowed from the path.
    [[nodiscard]] IUrlPath* url() const { return m_url; }

private:
    Kind m_kind = Kind::None;
    IPtr<FFileSystem> m_archiveSystem;
    IPtr<FPath> m_innerPath;
    IPtr<FNPath> m_native;
    IUrlPath* m_url = nullptr;
};

// The archive side of the native file system's answers, given by the archive manager: the file
// system's folder reaches archives only through here.
namespace ArchiveRoute {
// Whether the text begins with an archive scheme.
[[nodiscard]] bool isArchiveText(const String& text);
// Whether the archive text names a mounted archive's root.
[[nodiscard]] bool isArchiveRootText(const String& text);
// The name of the archive volume the path is in; false when it is in none.
[[nodiscard]] bool volumeName(FPath* path, String& name);
// Whether the path can be browsed as a folder (also inside archives).
[[nodiscard]] bool isBrowsable(FPath* path);
// An iterator over a folder inside a mounted archive; empty when there is none (or after unload).
[[nodiscard]] IPtr<FFileIterator> iterator(FPath* folder);
// Adds the mounted archives' roots to the container.
void listMounted(CmContainer& container);
} // namespace ArchiveRoute

} // namespace Files::detail
