/*
 * Carries out the stream operations with POSIX calls on one descriptor, which open obtains and the
 * destructor closes. Reads, writes and seeks share that descriptor's file position. Opening,
 * reading and writing are tried again when a signal interrupts them.
 */
#include "files/detail/ContainerFile.h"

#include "core/SeekMode.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace detail {

IPtr<FStream> ContainerFile::open(const std::string& path, Access access)
{
    const int flags = access == Access::Read ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC;
    int descriptor = -1;
    // O_CLOEXEC keeps the descriptor out of programs this process executes. The mode 0644 matters
    // only when the file is created, and the umask is taken off it.
    do
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return {};
    return adopt<FStream>(new ContainerFile(descriptor));
}

ContainerFile::~ContainerFile()
{
    ::close(m_descriptor);
}

void ContainerFile::rewind()
{
    seek(0, kSeekFromStart);
}

std::int64_t ContainerFile::readRaw(void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    // A single read may give fewer bytes than asked for; 0 for a positive count means the end of
    // the file.
    ssize_t result = -1;
    do
        result = ::read(m_descriptor, buffer, static_cast<std::size_t>(count));
    while (result < 0 && errno == EINTR);
    return result;
}

std::int64_t ContainerFile::writeRaw(const void* buffer, std::int32_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::int64_t written = 0;
    // The system may take only part of the bytes: if 60 of 100 are taken, the next round writes 40
    // from offset 60.
    while (written < count) {
        const ssize_t result = ::write(m_descriptor, bytes + written, static_cast<std::size_t>(count - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += result;
    }
    return written;
}

std::int64_t ContainerFile::seek(std::int64_t position, std::int32_t mode)
{
    // A mode other than current or end counts from the start.
    const int whence = mode == kSeekFromCurrent ? SEEK_CUR : mode == kSeekFromEnd ? SEEK_END : SEEK_SET;
    return ::lseek(m_descriptor, position, whence);
}

std::int64_t ContainerFile::tell()
{
    return ::lseek(m_descriptor, 0, SEEK_CUR);
}

} // namespace detail
