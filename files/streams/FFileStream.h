#pragma once

#include "files/streams/FStream.h"
#include "files/streams/ISizeableStream.h"

#include <cstdint>
#include <cstdio>

class FPath;
class String;

// The stream over one open file of the native file system, which opens the file and hands the
// stream out. Two ways of working, chosen by the open mode:
// - buffered: through a C library FILE handle (the file system gives it a 16384-byte buffer);
//   reading and writing may alternate on one handle (it is repositioned in between);
// - direct (mode bit 0x20): through a descriptor, space reserved 8 MiB at a time (the file's size
//   never grows by a reservation) and a sync after every write, for large files written once.
//
// The first error seen is kept until clearError. Closing a stream opened with write access tells
// the native file system that the file was written.
//
// Not cloned (clone answers empty): the open file has one owner, and nothing copies a file stream.
//
// Threads: one thread at a time.
class FFileStream : public FStream, public ISizeableStream {
    DECLARE_CMOBJECT_CLASS(FFileStream, FStream, "FFileStream")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Space reserved ahead in direct mode.
    static constexpr std::int64_t kReserveStepBytes = 8 * 1024 * 1024;

    explicit FFileStream(std::int32_t mode = 0);
    ~FFileStream() override;
    FFileStream(const FFileStream&) = delete;
    FFileStream& operator=(const FFileStream&) = delete;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Set by the file system when it opens the file. The stream holds a reference to the path.
    void setPath(FPath* path);
    [[nodiscard]] FPath* getPath() const { return m_path.get(); }
    [[nodiscard]] std::int32_t getMode() const { return m_mode; }
    [[nodiscard]] bool hasWriteAccess() const;
    [[nodiscard]] bool isDirect() const;
    // Buffered mode: takes over the handle.
    void attachFile(std::FILE* file);
    // Direct mode: takes over the descriptor.
    void attachDescriptor(int descriptor, std::int32_t blockSize);
    [[nodiscard]] bool isOpen() const { return m_file || m_descriptor >= 0; }
    [[nodiscard]] std::FILE* getFile() const { return m_file; }
    [[nodiscard]] int getDescriptor() const;
    // Both streams are open on one file, however they were reached.
    [[nodiscard]] bool isSameFileAs(const FFileStream& other) const;
    [[nodiscard]] std::int32_t getBlockSize() const { return m_blockSize; }
    // Closes handle and descriptor without a change notice; true when something was open. A close
    // that fails (bytes still buffered could not be written) is recorded as the stream's error.
    [[nodiscard]] bool close();

    [[nodiscard]] bool hasError() const { return m_error != 0; }
    void clearError();
    // The stored errno value when raw, else the native file system's result code for it.
    [[nodiscard]] std::int32_t getError(bool raw) const;
    String& getErrorText(String& text) const;
    [[nodiscard]] bool isEndOfFile() const;
    [[nodiscard]] bool truncate(std::int64_t length);

    // --- FStream.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;
    using FStream::seek;
    using FStream::tell;
    void rewind() override;
    // With write access: hands the buffer to the system and syncs it.
    void flush() override;
    [[nodiscard]] bool isOk() const override { return m_error == 0; }

    // --- ISizeableStream. Setting the size flushes buffered bytes first.
    [[nodiscard]] ResultCode getStreamSize(std::int64_t* size) override;
    [[nodiscard]] ResultCode setStreamSize(std::int64_t size) override;

private:
    enum class LastOperation { None, Read, Write };

    void recordError(int error);
    // Buffered: a positioning call between writing and reading (and back), as the C library needs.
    void switchTo(LastOperation operation);
    [[nodiscard]] std::int64_t currentSize();

    IPtr<FPath> m_path;
    std::int32_t m_mode;
    std::int32_t m_error = 0;
    std::int32_t m_blockSize = 0;
    std::FILE* m_file = nullptr;
    LastOperation m_lastOperation = LastOperation::None;
    int m_descriptor = -1;
    std::int64_t m_position = 0;
    std::int64_t m_reserved = 0;
};
