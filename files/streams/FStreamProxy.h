#pragma once

#include "files/streams/FStream.h"
#include "files/streams/ISizeableStream.h"

#include <cstdint>

// A window on another stream: the bytes from a start offset on, limited to a size or running to
// the inner stream's end, shown as a stream whose positions count from the window's start.
// Archives hand out their members this way. Several windows may share one inner stream: each
// seeks it to its own position before every transfer.
//
// The inner stream is borrowed: the creator keeps it alive while the window is used. A window
// without inner stream (as the class registry makes "FStreamProxy") answers -1 to every
// transfer and position. Not locked: one thread at a time for the window and its inner stream.
class FStreamProxy : public FStream, public ISizeableStream {
    DECLARE_CMOBJECT_CLASS(FStreamProxy, FStream, "FStreamProxy")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    FStreamProxy() = default;
    // size <= 0: the window runs to the inner stream's end. Takes the inner stream's byte order.
    FStreamProxy(FStream* inner, std::int64_t start, std::int64_t size);

    // ISizeableStream, then FStream's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // A window on the same inner stream with the same start, size and position.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // To the window's start.
    void rewind() override { m_current = m_start; }
    // Flushes the inner stream.
    void flush() override;

    using FStream::seek;
    using FStream::tell;
    // At most the bytes left in a sized window: 0 at its end. Bytes outside a sized window are
    // never read or written.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Kept within the window: never before its start, never past the end of a sized window.
    // Mode 2 of an unsized window counts from the inner stream's end; other unknown modes go to
    // the start. The new position in the window.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;

    // --- ISizeableStream.
    // The window's size; for a window running to the inner stream's end, the bytes from the
    // start to that end. kOperationFailed without inner stream.
    [[nodiscard]] ResultCode getStreamSize(std::int64_t* size) override;
    // kNotImplemented: a window's size is fixed.
    [[nodiscard]] ResultCode setStreamSize(std::int64_t size) override;

protected:
    // The same window, file type and byte order.
    FStreamProxy(const FStreamProxy& other) = default;

private:
    // Seeks the inner stream to the current position, transfers, and follows the inner position.
    template <typename Transfer> std::int64_t transfer(std::int32_t count, Transfer&& move);
    [[nodiscard]] std::int64_t innerSize() const;

    FStream* m_inner = nullptr;
    std::int64_t m_start = 0;
    std::int64_t m_current = 0;
    std::int64_t m_size = 0;
};
