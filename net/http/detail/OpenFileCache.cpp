#include "net/http/detail/OpenFileCache.h"

#include "net/http/detail/FileAnswers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace Net::detail {

namespace {

FileIdentity identityOf(const struct stat& status)
{
    return { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_ctim.tv_sec),
        static_cast<std::int64_t>(status.st_ctim.tv_nsec) };
}

// The regular file behind the path now; nothing when it is missing or something else.
std::optional<FileIdentity> currentIdentity(const std::string& posixPath)
{
    struct stat status { };
    if (::stat(posixPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return identityOf(status);
}

} // namespace

OpenDiskFile::OpenDiskFile(int descriptor, const FileIdentity& identity, std::string lastModified)
    : m_descriptor(descriptor)
    , m_identity(identity)
    , m_lastModified(std::move(lastModified))
{ }

OpenDiskFile::~OpenDiskFile()
{
    if (m_descriptor >= 0)
        static_cast<void>(::close(m_descriptor)); // read only: nothing to lose
}

OpenFileCache::OpenFileCache(std::size_t maxFiles)
    : m_maxFiles(std::max<std::size_t>(maxFiles, 1))
{ }

std::shared_ptr<const OpenDiskFile> OpenFileCache::open(const std::string& posixPath)
{
    const std::optional<FileIdentity> now = currentIdentity(posixPath);
    if (!now) {
        forget(posixPath);
        return nullptr;
    }
    {
        std::lock_guard guard(m_lock);
        if (const auto found = m_held.find(posixPath);
            found != m_held.end() && found->second.file->getIdentity() == *now) {
            m_recency.splice(m_recency.begin(), m_recency, found->second.recency);
            return found->second.file;
        }
    }
    // Not held, or held as another version: opened anew, and what the open descriptor shows is
    // what is served (the path may have changed again since the stat above). Non-blocking, so that
    // a pipe put in the file's place meanwhile is refused rather than waited on.
    const int descriptor = ::open(posixPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        forget(posixPath);
        return nullptr;
    }
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        static_cast<void>(::close(descriptor)); // never used
        forget(posixPath);
        return nullptr;
    }
    auto file = std::make_shared<const OpenDiskFile>(
        descriptor, identityOf(status), httpDateOfUnixTime(static_cast<std::time_t>(status.st_mtim.tv_sec)));
    // The handles that go are closed after the lock is left.
    const std::vector<std::shared_ptr<const OpenDiskFile>> dropped = keep(posixPath, file);
    return file;
}

std::vector<std::shared_ptr<const OpenDiskFile>> OpenFileCache::keep(
    const std::string& posixPath, std::shared_ptr<const OpenDiskFile> file)
{
    std::vector<std::shared_ptr<const OpenDiskFile>> dropped;
    std::lock_guard guard(m_lock);
    if (const auto found = m_held.find(posixPath); found != m_held.end()) {
        dropped.push_back(std::move(found->second.file));
        found->second.file = std::move(file);
        m_recency.splice(m_recency.begin(), m_recency, found->second.recency);
        return dropped;
    }
    m_recency.push_front(posixPath);
    m_held.emplace(posixPath, Held { std::move(file), m_recency.begin() });
    while (m_held.size() > m_maxFiles) {
        const auto oldest = m_held.find(m_recency.back());
        dropped.push_back(std::move(oldest->second.file));
        m_held.erase(oldest);
        m_recency.pop_back();
    }
    return dropped;
}

void OpenFileCache::forget(const std::string& posixPath)
{
    std::shared_ptr<const OpenDiskFile> dropped;
    std::lock_guard guard(m_lock);
    const auto found = m_held.find(posixPath);
    if (found == m_held.end())
        return;
    dropped = std::move(found->second.file);
    m_recency.erase(found->second.recency);
    m_held.erase(found);
}

std::size_t OpenFileCache::countOpen() const
{
    std::lock_guard guard(m_lock);
    return m_held.size();
}

} // namespace Net::detail
