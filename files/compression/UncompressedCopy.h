#pragma once

#include "core/base/IPtr.h"
#include "core/streaming/IBStream.h"

// Holds the decompressed bytes of a compression stream in memory while it lives, so that code
// that needs a seekable stream can read a compressed member. Used on the stack:
//     UncompressedCopy copy(stream);
//     read from copy.getStream();
class UncompressedCopy {
public:
    // For an FCompressionStream with a positive uncompressed size (at most
    // FCompressionStream::kMaxMemoryCopyBytes), its remaining content is read into memory now;
    // any other stream, or content that cannot be read, is used as it is. The stream is
    // borrowed: it must outlive the copy.
    explicit UncompressedCopy(IBStream* stream);
    UncompressedCopy(const UncompressedCopy&) = delete;
    UncompressedCopy& operator=(const UncompressedCopy&) = delete;

    // The memory stream, or the stream given; borrowed for the copy's life.
    [[nodiscard]] IBStream* getStream() const { return m_copy ? m_copy.get() : m_stream; }

private:
    IBStream* m_stream;
    IPtr<IBStream> m_copy;
};
