/*
 * Forwards the raw stream operations to the wrapped interface and turns its out-values into plain
 * return values. The result codes are dropped, so each out-value is preset to -1 before the call,
 * and that preset also answers when there is no wrapped stream.
 */
#include "files/filesystem/IStreamProxy.h"

#include "core/streaming/SeekMode.h"

IStreamProxy::IStreamProxy(IBStream* wrapped)
    : m_wrapped(wrapped)
{
    if (m_wrapped)
        m_wrapped->addRef();
}

IStreamProxy::~IStreamProxy()
{
    if (m_wrapped)
        m_wrapped->release();
}

ResultCode IStreamProxy::queryInterface(const TUID& iid, void** object)
{
    // The proxy answers first, so asking for IBStream gives the proxy. Interfaces that come from
    // the wrapped stream below are its own, and calls through them bypass the proxy.
    if (FStream::queryInterface(iid, object) == kResultOk)
        return kResultOk;
    return m_wrapped ? m_wrapped->queryInterface(iid, object) : kNoInterface;
}

std::int64_t IStreamProxy::readRaw(void* buffer, std::int32_t count)
{
    std::int32_t moved = -1;
    if (m_wrapped)
        static_cast<void>(m_wrapped->read(buffer, count, &moved));
    return moved;
}

std::int64_t IStreamProxy::writeRaw(const void* buffer, std::int32_t count)
{
    std::int32_t moved = -1;
    if (m_wrapped)
        static_cast<void>(m_wrapped->write(buffer, count, &moved));
    return moved;
}

std::int64_t IStreamProxy::seek(std::int64_t position, std::int32_t mode)
{
    if (mode != kSeekFromStart && mode != kSeekFromCurrent && mode != kSeekFromEnd)
        mode = kSeekFromStart;
    std::int64_t reached = -1;
    if (m_wrapped)
        static_cast<void>(m_wrapped->seek(position, mode, &reached));
    return reached;
}

std::int64_t IStreamProxy::tell()
{
    std::int64_t position = -1;
    if (m_wrapped)
        static_cast<void>(m_wrapped->tell(&position));
    return position;
}

void IStreamProxy::rewind()
{
    seek(0, kSeekFromStart);
}
