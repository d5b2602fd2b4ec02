/*
 * Maps window positions onto an inner stream by keeping an absolute offset, m_current, and taking
 * m_start off again in tell. The inner stream is positioned afresh in each transfer, so others may
 * move it between calls. readRaw and writeRaw differ only in the call they pass to transfer. An
 * m_size of 0 or less means no upper limit.
 */
#include "files/streams/FStreamProxy.h"

#include "core/streaming/SeekMode.h"
#include "files/detail/SaturatingAdd.h"

#include <algorithm>

const MetaClass FStreamProxy::kMetaClass("FStreamProxy", &createCmObject<FStreamProxy>, nullptr, &FStream::kMetaClass);

FStreamProxy::FStreamProxy(FStream* inner, std::int64_t start, std::int64_t size)
    : m_inner(inner)
    , m_start(start)
    , m_current(start)
    , m_size(size)
{
    if (inner)
        setByteOrder(inner->getByteOrder());
}

IPtr<CmObject> FStreamProxy::clone() const
{
    // The copy borrows the same inner stream, which must therefore stay alive for the clone too.
    return adopt(new FStreamProxy(*this));
}

ResultCode FStreamProxy::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ISizeableStream>(this, iid, object))
        return kResultOk;
    return FStream::queryInterface(iid, object);
}

void FStreamProxy::flush()
{
    if (m_inner)
        m_inner->flush();
}

template <typename Transfer> std::int64_t FStreamProxy::transfer(std::int32_t count, Transfer&& move)
{
    if (m_inner == nullptr)
        return -1;
    m_inner->seek(m_current, kSeekFromStart);
    if (m_size > 0) {
        // With start 100, size 50 and m_current 140, 10 bytes are left, so a request for 30 is cut
        // to 10; once those are moved, the next call finds 0 left and answers 0.
        const std::int64_t left = Files::detail::saturatingAdd(m_start, m_size) - m_inner->tell();
        if (left <= 0)
            return left == 0 ? 0 : -1;
        count = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
    }
    const std::int64_t moved = move(count);
    // Follows where the inner stream really stopped, which after a short transfer is less than
    // count bytes further on.
    m_current = m_inner->tell();
    return moved;
}

std::int64_t FStreamProxy::readRaw(void* buffer, std::int32_t count)
{
    return transfer(count, [&](std::int32_t allowed) { return m_inner->readRaw(buffer, allowed); });
}

std::int64_t FStreamProxy::writeRaw(const void* buffer, std::int32_t count)
{
    return transfer(count, [&](std::int32_t allowed) { return m_inner->writeRaw(buffer, allowed); });
}

std::int64_t FStreamProxy::seek(std::int64_t position, std::int32_t mode)
{
    if (m_inner == nullptr)
        return -1;
    const std::int64_t end = Files::detail::saturatingAdd(m_start, m_size);
    std::int64_t target = m_start;
    if (mode == kSeekFromStart)
        target = Files::detail::saturatingAdd(m_start, position);
    else if (mode == kSeekFromCurrent)
        target = Files::detail::saturatingAdd(m_current, position);
    else if (mode == kSeekFromEnd && m_size > 0)
        target = Files::detail::saturatingAdd(end, position);
    else if (mode == kSeekFromEnd) {
        // An unsized window has no end of its own, so the inner stream works it out. This moves
        // the inner stream, which does no harm because transfer seeks again.
        if (m_inner->seek(position, kSeekFromEnd) < 0)
            return -1;
        target = m_inner->tell();
    }
    // With start 100 and size 50, a target of 90 becomes 100 and one of 160 becomes 150, so the
    // answers are 0 and 50.
    target = std::max(target, m_start);
    if (m_size > 0)
        target = std::min(target, end);
    m_current = target;
    return tell();
}

std::int64_t FStreamProxy::tell()
{
    return m_inner ? m_current - m_start : -1;
}

// Needs m_inner set, which getStreamSize checks first. The inner position is put back after the
// trip to the end, so asking for a size does not disturb other users of that stream.
std::int64_t FStreamProxy::innerSize() const
{
    const std::int64_t kept = m_inner->tell();
    const std::int64_t end = m_inner->seek(0, kSeekFromEnd);
    m_inner->seek(kept, kSeekFromStart);
    return end;
}

ResultCode FStreamProxy::getStreamSize(std::int64_t* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    if (m_inner == nullptr)
        return kOperationFailed;
    *size = m_size > 0 ? m_size : std::max<std::int64_t>(innerSize() - m_start, 0);
    return kResultOk;
}

ResultCode FStreamProxy::setStreamSize(std::int64_t)
{
    return kNotImplemented;
}
