#pragma once

#include "core/streaming/IBStream.h"
#include "core/streaming/SeekMode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace TestSupport {

// An IBStream over bytes in memory, answering as the framework's streams do: a read at the end
// answers kResultFalse and leaves the count untouched; a write past the end grows the bytes; a
// short write answers kResultFalse with the count written. It can be made to accept only so
// many bytes in all (short writes) and to answer at most so many bytes per read (streams that
// answer in pieces). Lives on the test's stack: reference counting does nothing.
class MemoryByteStream : public IBStream {
public:
    MemoryByteStream() = default;
    explicit MemoryByteStream(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes))
    { }

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    [[nodiscard]] std::int64_t position() const { return m_position; }
    void limitSizeTo(std::int64_t size) { m_sizeLimit = size; }
    void limitReadsTo(std::int32_t count) { m_readLimit = count; }

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IBStream::iid)) {
            *object = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    ResultCode read(void* buffer, std::int32_t count, std::int32_t* countRead) override
    {
        const std::int64_t left = std::int64_t(m_bytes.size()) - m_position;
        const std::int64_t taken = std::min<std::int64_t>({ count, left, m_readLimit });
        if (taken <= 0)
            return kResultFalse;
        std::memcpy(buffer, m_bytes.data() + m_position, std::size_t(taken));
        m_position += taken;
        if (countRead)
            *countRead = std::int32_t(taken);
        return kResultOk;
    }

    ResultCode write(const void* buffer, std::int32_t count, std::int32_t* countWritten) override
    {
        const std::int64_t room = m_sizeLimit - m_position;
        const std::int64_t written = std::min<std::int64_t>(count, std::max<std::int64_t>(room, 0));
        if (written <= 0)
            return kResultFalse;
        if (std::size_t(m_position + written) > m_bytes.size())
            m_bytes.resize(std::size_t(m_position + written));
        std::memcpy(m_bytes.data() + m_position, buffer, std::size_t(written));
        m_position += written;
        if (countWritten)
            *countWritten = std::int32_t(written);
        return written == count ? kResultOk : kResultFalse;
    }

    ResultCode seek(std::int64_t position, std::int32_t mode, std::int64_t* newPosition) override
    {
        const std::int64_t origin
            = mode == kSeekFromCurrent ? m_position : (mode == kSeekFromEnd ? std::int64_t(m_bytes.size()) : 0);
        const std::int64_t reached = origin + position;
        if (newPosition)
            *newPosition = reached;
        if (reached < 0)
            return kResultFalse;
        m_position = reached;
        return kResultOk;
    }

    ResultCode tell(std::int64_t* position) override
    {
        if (position == nullptr)
            return kInvalidArgument;
        *position = m_position;
        return kResultOk;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_position = 0;
    std::int64_t m_sizeLimit = std::numeric_limits<std::int64_t>::max();
    std::int32_t m_readLimit = std::numeric_limits<std::int32_t>::max();
};

} // namespace TestSupport
