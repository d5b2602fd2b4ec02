#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Net::detail {

// What tells one version of a file from another: the file (device and inode) and its size and
// times. Any write or replacement changes one of them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A regular file open for reading, closed when the last holder lets it go. Readers use positioned
// reads (pread, sendfile with an offset), so any number of threads share it.
class OpenDiskFile {
public:
    OpenDiskFile(int descriptor, const FileIdentity& identity, std::string lastModified);
    ~OpenDiskFile();
    OpenDiskFile(const OpenDiskFile&) = delete;
    OpenDiskFile& operator=(const OpenDiskFile&) = delete;

    [[nodiscard]] int getDescriptor() const { return m_descriptor; }
    [[nodiscard]] std::int64_t getSize() const { return m_identity.size; }
    [[nodiscard]] const FileIdentity& getIdentity() const { return m_identity; }
    // The modification time as an HTTP date; empty when it cannot be written.
    [[nodiscard]] const std::string& getLastModified() const { return m_lastModified; }

private:
    int m_descriptor;
    FileIdentity m_identity;
    std::string m_lastModified;
};

// Disk files kept open between requests: at most maxFiles of them, the least recently used going
// first. Every look-up compares the file now behind the path (one stat) with the one held, so a
// file changed, replaced or removed since it was opened is opened again or reported missing, never
// served from the old handle. A handle dropped while a reply still sends from it stays open until
// that reply is done.
//
// Threads: any.
class OpenFileCache {
public:
    static constexpr std::size_t kDefaultMaxFiles = 64;

    explicit OpenFileCache(std::size_t maxFiles = kDefaultMaxFiles);
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The regular file at the POSIX path, open for reading; null when it is missing, is not a
    // regular file or cannot be opened (its handle, if one was held, is dropped then).
    [[nodiscard]] std::shared_ptr<const OpenDiskFile> open(const std::string& posixPath);
    // Drops the path's handle, if one is held.
    void forget(const std::string& posixPath);
    [[nodiscard]] std::size_t countOpen() const;
    [[nodiscard]] std::size_t getMaxFiles() const { return m_maxFiles; }

private:
    using Recency = std::list<std::string>;
    struct Held {
        std::shared_ptr<const OpenDiskFile> file;
        Recency::iterator recency;
    };

    // Lists the file under the path as the most recent one; the handles that had to go.
    std::vector<std::shared_ptr<const OpenDiskFile>> keep(
        const std::string& posixPath, std::shared_ptr<const OpenDiskFile> file);

    const std::size_t m_maxFiles;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Held> m_held;
    // The paths held, the most recently used first.
    Recency m_recency;
};

} // namespace Net::detail
