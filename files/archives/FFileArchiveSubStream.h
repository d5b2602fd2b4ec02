#pragma once

#include "core/base/IPtr.h"
#include "files/streams/FStreamProxy.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A member of a file archive as a stream: a window over the member's stored bytes on a container
// handle that the window keeps alive with a reference of its own, so it stays valid after the
// archive closed. The handle is either one opened for this stream alone (then the archive's count
// of open entry streams includes it until it goes) or the archive's shared stream.
//
// Threads: one at a time, like every stream; windows on handles of their own may be used on
// different threads at once.
class FFileArchiveSubStream : public FStreamProxy {
    DECLARE_FOBJECT_CLASS(FFileArchiveSubStream, FStreamProxy, "FFileArchiveSubStream")

    using OpenCount = std::shared_ptr<std::atomic<std::int32_t>>;

    // Over size bytes from start of the handle. With a count, the handle is the stream's own and
    // the count goes up by one now and down by one when the stream is destroyed.
    FFileArchiveSubStream(IPtr<FStream> handle, std::int64_t start, std::int64_t size, OpenCount openCount);
    ~FFileArchiveSubStream() override;

    // Empty: a copy would share this window's container handle, which another thread could then
    // move under it.
    [[nodiscard]] IPtr<CmObject> clone() const override { return {}; }

private:
    IPtr<FStream> m_handle;
    OpenCount m_openCount;
};
