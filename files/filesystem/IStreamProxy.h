#pragma once

#include "files/streams/FStream.h"

#include <cstdint>

// A stream over an IBStream that a component handed out: the raw operations call the interface.
// Holds one reference to it.
class IStreamProxy : public FStream {
    DECLARE_FOBJECT_CLASS(IStreamProxy, FStream, "IStreamProxy")
    DECLARE_FOBJECT_REFCOUNT(FStream)

    // Takes a reference of its own to the stream (null allowed: every operation fails).
    explicit IStreamProxy(IBStream* wrapped);
    ~IStreamProxy() override;
    IStreamProxy(const IStreamProxy&) = delete;
    IStreamProxy& operator=(const IStreamProxy&) = delete;

    // IBStream and FObject's interfaces first, then whatever the wrapped stream answers.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    using FStream::seek;
    using FStream::tell;
    // The count the wrapped stream reports, -1 when it reports none.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Modes other than the three SeekMode values count from the start. The reported position, -1
    // when none.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;
    void rewind() override;

protected:
    [[nodiscard]] IBStream* getWrapped() const { return m_wrapped; }

private:
    IBStream* m_wrapped;
};
