#include "net/websocket/detail/ReadScratch.h"

namespace Net::detail {

namespace {

thread_local std::vector<std::uint8_t> t_scratch;

} // namespace

ReadScratch::ReadScratch(std::size_t minBytes)
    : m_bytes(t_scratch)
{
    if (m_bytes.size() < minBytes)
        m_bytes.resize(minBytes);
}

ReadScratch::~ReadScratch()
{
    // A long message's buffer is not kept for the thread's life.
    if (m_bytes.capacity() > kKeptBytes)
        m_bytes = std::vector<std::uint8_t>();
}

} // namespace Net::detail
