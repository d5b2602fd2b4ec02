#pragma once

#include "core/IPtr.h"
#include "files/FStream.h"

#include <string>

namespace detail {

// The archive's container file on the local disk: an FStream over one file descriptor of its
// own, closed when the stream goes. Each stream is its own handle, so streams opened on different
// threads never share a file position.
class ContainerFile final : public FStream {
    DECLARE_FOBJECT_CLASS(ContainerFile, FStream, "ContainerFile")

    enum class Access { Read, Create };

    // A new stream for the caller; empty when the file cannot be opened (Read) or created and
    // emptied (Create). The path is a native UTF-8 path.
    [[nodiscard]] static IPtr<FStream> open(const std::string& path, Access access);
    ~ContainerFile() override;

    void rewind() override;
    using FStream::seek;
    using FStream::tell;
    // -1 on a system failure; a write answers the bytes written before a failure.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // -1 when the system refuses the position.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;

private:
    explicit ContainerFile(int descriptor)
        : m_descriptor(descriptor)
    { }

    int m_descriptor;
};

} // namespace detail
