/*
 * Carries out stream operations on an open file through either a raw descriptor or a C library
 * handle, testing for the descriptor first. The direct path tracks its position and reserved space
 * itself, while the buffered path remembers whether it last read or wrote so that it can
 * reposition between the two. Failures of reading, writing, flushing and closing go through
 * recordError, so a caller can check once after several calls. One of the attach methods has to
 * run before data can move.
 */
#include "files/streams/FFileStream.h"

#include "files/detail/FileErrors.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FPath.h"

#include "core/streaming/SeekMode.h"
#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <cerrno>
#include <cstdio>

const MetaClass FFileStream::kMetaClass("FFileStream", &createCmObject<FFileStream>, nullptr, &FStream::kMetaClass);

namespace {

int lastErrorOr(int fallback)
{
    // A C library call can fail without setting errno, and a recorded 0 would count as no error.
    return errno != 0 ? errno : fallback;
}

} // namespace

FFileStream::FFileStream(std::int32_t mode)
    : m_mode(mode)
{ }

FFileStream::~FFileStream()
{
    // A stream already closed by hand sends no notice from here, since close then answers false.
    if (close() && hasWriteAccess())
        nativeFileSystem().notifyChange(FileSystemChange::Kind::Created, m_path.get(), nullptr);
}

ResultCode FFileStream::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ISizeableStream>(this, iid, object))
        return kResultOk;
    return FStream::queryInterface(iid, object);
}

void FFileStream::setPath(FPath* path)
{
    m_path = path;
}

bool FFileStream::hasWriteAccess() const
{
    return (m_mode & FFileSystem::kModeWriteBits) != 0;
}

bool FFileStream::isDirect() const
{
    return (m_mode & FFileSystem::kModeDirect) != 0;
}

void FFileStream::attachFile(std::FILE* file)
{
    m_file = file;
    m_lastOperation = LastOperation::None;
}

void FFileStream::attachDescriptor(int descriptor, std::int32_t blockSize)
{
    // Position and reservation both count from the start of the file, so a newly attached
    // descriptor starts with nothing reserved.
    m_descriptor = descriptor;
    m_blockSize = blockSize;
    m_position = 0;
    m_reserved = 0;
}

int FFileStream::getDescriptor() const
{
    // Answers -1 when neither a handle nor a descriptor is attached.
    return m_file ? fileno(m_file) : m_descriptor;
}

bool FFileStream::isSameFileAs(const FFileStream& other) const
{
    return isOpen() && other.isOpen() && Platform::isSameFile(getDescriptor(), other.getDescriptor());
}

bool FFileStream::close()
{
    // Taken before the members are reset, as the answer would otherwise be false every time.
    const bool wasOpen = isOpen();
    // A close can be the first to learn that written bytes did not reach the file.
    if (m_descriptor >= 0)
        if (const int error = Platform::closeDescriptor(m_descriptor))
            recordError(error);
    if (m_file && std::fclose(m_file) != 0)
        recordError(errno);
    // Reset even after a failed close: fclose gives up the handle either way, and a second close
    // must find nothing to release.
    m_descriptor = -1;
    m_file = nullptr;
    return wasOpen;
}

void FFileStream::recordError(int error)
{
    // Later errors are dropped, so the one kept is where the trouble began.
    if (m_error == 0)
        m_error = error;
}

void FFileStream::clearError()
{
    // The handle's own error flag is sticky too; left set, it would make the next successful read
    // or write record an error again.
    if (m_file)
        std::clearerr(m_file);
    m_error = 0;
}

std::int32_t FFileStream::getError(bool raw) const
{
    return raw ? m_error : Files::detail::FileErrors::toResult(m_error);
}

String& FFileStream::getErrorText(String& text) const
{
    return Files::detail::FileErrors::textOf(m_error, text);
}

bool FFileStream::isEndOfFile() const
{
    // A descriptor has no end flag, so position and size are compared, which is true as soon as
    // the last byte is read. The handle's flag is set only when a read runs into the end: after
    // reading exactly 10 bytes of a 10-byte file it is normally still clear. A closed stream
    // counts as ended.
    if (m_descriptor >= 0) {
        const std::int64_t size = Platform::descriptorSize(m_descriptor);
        return size >= 0 && Platform::seekDescriptor(m_descriptor, 0, SEEK_CUR) == size;
    }
    return !m_file || std::feof(m_file);
}

void FFileStream::switchTo(LastOperation operation)
{
    // Seeking to the current position moves nothing but meets the C rule for changing direction.
    // Repeated reads or repeated writes skip it and keep their buffer.
    if (m_lastOperation != LastOperation::None && m_lastOperation != operation)
        static_cast<void>(fseeko(m_file, ftello(m_file), SEEK_SET));
    m_lastOperation = operation;
}

std::int64_t FFileStream::readRaw(void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    if (m_descriptor >= 0) {
        const std::int64_t read = Platform::readDescriptor(m_descriptor, buffer, count);
        if (read < 0) {
            recordError(errno);
            return -1;
        }
        m_position += read;
        return read;
    }
    if (!m_file)
        return 0;
    switchTo(LastOperation::Read);
    const std::size_t read = std::fread(buffer, 1, std::size_t(count), m_file);
    // A short count alone may just be the end of the file, so the error flag decides. Bytes read
    // before the failure are still answered, unlike in direct mode, which answers -1.
    if (std::ferror(m_file))
        recordError(lastErrorOr(EIO));
    return std::int64_t(read);
}

std::int64_t FFileStream::writeRaw(const void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    if (m_descriptor >= 0) {
        // A first write of 4096 bytes exceeds the reserved 0 and asks for 8388608 bytes; later
        // writes ask again only when they would end beyond the reserved total. Only what the call
        // answers is added, and the write goes ahead whatever that is.
        if (m_position + count > m_reserved)
            m_reserved += Platform::reserveFileSpace(m_descriptor, m_reserved, kReserveStepBytes);
        const std::int64_t written = Platform::writeDescriptor(m_descriptor, buffer, count);
        if (written < 0) {
            recordError(errno);
            return -1;
        }
        m_position += written;
        // A failed sync still answers the written count, so only the recorded error shows it.
        if (const int error = Platform::syncDescriptor(m_descriptor); error != 0)
            recordError(error);
        // Follows the sync because cached data can be dropped only once it has been written out.
        Platform::dropFileCache(m_descriptor);
        return written;
    }
    if (!m_file)
        return 0;
    switchTo(LastOperation::Write);
    const std::size_t written = std::fwrite(buffer, 1, std::size_t(count), m_file);
    // Unlike a short read, a short write is an error in itself.
    if (written < std::size_t(count) || std::ferror(m_file))
        recordError(lastErrorOr(EIO));
    return std::int64_t(written);
}

std::int64_t FFileStream::seek(std::int64_t position, std::int32_t mode)
{
    // Any mode other than current or end counts from the start.
    const int whence = mode == kSeekFromCurrent ? SEEK_CUR : mode == kSeekFromEnd ? SEEK_END : SEEK_SET;
    if (m_descriptor >= 0) {
        const std::int64_t result = Platform::seekDescriptor(m_descriptor, position, whence);
        if (result >= 0)
            m_position = result;
        return result;
    }
    if (!m_file)
        return -1;
    // The seek below already separates reading from writing, so switchTo need not add another.
    m_lastOperation = LastOperation::None;
    // fseeko answers only success or failure, so the new position has to be asked for.
    return fseeko(m_file, off_t(position), whence) == 0 ? tell() : -1;
}

std::int64_t FFileStream::tell()
{
    if (m_descriptor >= 0)
        return Platform::seekDescriptor(m_descriptor, 0, SEEK_CUR);
    return m_file ? ftello(m_file) : -1;
}

void FFileStream::rewind()
{
    if (m_descriptor >= 0) {
        const std::int64_t result = Platform::seekDescriptor(m_descriptor, 0, SEEK_SET);
        m_position = result < 0 ? m_position : result;
    } else if (m_file) {
        // This clears the handle's error flag as well, but the error kept in m_error stays.
        std::rewind(m_file);
        m_lastOperation = LastOperation::None;
    }
}

void FFileStream::flush()
{
    // Direct mode has nothing to do here, as writeRaw syncs after each write.
    if (!hasWriteAccess() || !m_file)
        return;
    // The C library's buffer has to reach the system first, or the sync below would miss those
    // bytes.
    if (std::fflush(m_file) != 0)
        recordError(lastErrorOr(EIO));
    m_lastOperation = LastOperation::None;
    if (const int error = Platform::syncDescriptor(fileno(m_file)); error != 0)
        recordError(error);
}

std::int64_t FFileStream::currentSize()
{
    if (m_descriptor >= 0) {
        const std::int64_t here = Platform::seekDescriptor(m_descriptor, 0, SEEK_CUR);
        // Measured by moving to the end and back. These calls bypass seek, so m_position keeps its
        // value.
        const std::int64_t end = Platform::seekDescriptor(m_descriptor, 0, SEEK_END);
        static_cast<void>(Platform::seekDescriptor(m_descriptor, here, SEEK_SET)); // back where it was
        return end;
    }
    if (!m_file)
        return 0;
    const std::int64_t here = tell();
    // Seeking also writes out pending buffered output, so the size includes bytes not yet flushed.
    static_cast<void>(fseeko(m_file, 0, SEEK_END));
    const std::int64_t end = tell();
    static_cast<void>(fseeko(m_file, off_t(here), SEEK_SET));
    m_lastOperation = LastOperation::None;
    return end;
}

ResultCode FFileStream::getStreamSize(std::int64_t* size)
{
    if (!size)
        return kInvalidArgument;
    *size = currentSize();
    return kResultOk;
}

ResultCode FFileStream::setStreamSize(std::int64_t size)
{
    // A negative size, a closed stream and a refused cut all give the same failure code.
    return truncate(size) ? kResultOk : kOperationFailed;
}

bool FFileStream::truncate(std::int64_t length)
{
    if (length < 0 || !isOpen())
        return false;
    // Bytes still in the C library's buffer would land after the cut.
    if (m_file && std::fflush(m_file) != 0)
        return false;
    m_lastOperation = LastOperation::None;
    m_position = length;
    return Platform::truncateDescriptor(getDescriptor(), length);
}
