/*
 * Ties a container handle and the count of open streams to the lifetime of one member stream.
 */
#include "files/archives/FFileArchiveSubStream.h"

#include <utility>

// The base is initialised before the members, so it reads the handle before m_handle moves it
// away.
FFileArchiveSubStream::FFileArchiveSubStream(
    IPtr<FStream> handle, std::int64_t start, std::int64_t size, OpenCount openCount)
    : FStreamProxy(handle.get(), start, size)
    , m_handle(std::move(handle))
    , m_openCount(std::move(openCount))
{
    if (m_openCount)
        m_openCount->fetch_add(1);
}

FFileArchiveSubStream::~FFileArchiveSubStream()
{
    if (m_openCount)
        m_openCount->fetch_sub(1);
}
