/*
 * Decides which of archive, disk or URL handler serves a path. The constructor makes the whole
 * decision once and stores the objects for the chosen route, so callers test the kind and then use
 * the matching accessor. The ArchiveRoute functions pass archive questions on to the archive
 * manager.
 */
#include "files/detail/PathRoute.h"

#include "files/archives/FArchiveManager.h"
#include "files/paths/IUrlPath.h"

#include "core/text/String.h"

namespace Files::detail {

PathRoute::PathRoute(FPath* path)
{
    if (!path)
        return;
    // Tested first: a path inside an archive never reaches the disk as a relative name.
    if (FArchiveManager::isArchiveUrl(path)) {
        // Set before the lookup, so an archive path with nothing mounted stays an Archive route
        // and cannot fall through to the disk.
        m_kind = Kind::Archive;
        m_archiveSystem = FArchiveManager::instance()->resolve(path);
        if (m_archiveSystem)
            m_innerPath = FArchiveManager::getInnerPath(path);
        return;
    }
    if (path->isTypeOf(FNPath::kClassName)) {
        m_kind = Kind::Native;
        m_native = IPtr<FNPath>(static_cast<FNPath*>(path));
        return;
    }
    IUrlPath* url = path->asUrl();
    if (!url)
        return;
    if (url->getProtocol().compare(ConstString(u"file")) != 0) {
        m_kind = Kind::Url;
        m_url = url;
        return;
    }
    // The URL hands out its path already unescaped.
    const String& text = url->getUrlPath();
    // A "file" URL without a path leaves the kind None.
    if (text.isEmpty())
        return;
    m_kind = Kind::Native;
    // A new object of kind file, whatever the URL names; the caller's path is left as it was.
    m_native = makeObject<FNPath>(String(text).text16(), FPath::kFile);
}

std::string PathRoute::posix() const
{
    return m_native ? m_native->getPosixText() : std::string();
}

namespace ArchiveRoute {

bool isArchiveText(const String& text)
{
    return FArchiveManager::isArchiveUrlText(text);
}

bool isArchiveRootText(const String& text)
{
    return FArchiveManager::isArchiveRoot(text);
}

bool volumeName(FPath* path, String& name)
{
    return FArchiveManager::getVolumeName(path, name);
}

bool isBrowsable(FPath* path)
{
    return FArchiveManager::isBrowsableUrl(path);
}

IPtr<FFileIterator> iterator(FPath* folder)
{
    // The local reference keeps the manager alive during the call.
    IPtr<FArchiveManager> archives = FArchiveManager::instance();
    return archives ? archives->createIterator(folder) : IPtr<FFileIterator>();
}

void listMounted(CmContainer& container)
{
    if (IPtr<FArchiveManager> archives = FArchiveManager::instance())
        archives->listMounted(container);
}

} // namespace ArchiveRoute

} // namespace Files::detail
