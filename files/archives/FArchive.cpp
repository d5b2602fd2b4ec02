#include "files/archives/FArchive.h"

#include "files/streams/FStream.h"

#include <algorithm>

FArchive::FArchive(FStream& stream, Mode mode, IArchiveErrorHandler* errorHandler)
    : m_stream(stream)
    , m_mode(mode)
    , m_errorHandler(errorHandler)
{ }

FStreamer& FArchive::getStreamer()
{
    return m_stream;
}

std::int32_t FArchive::checkStream()
{
    if (m_status != kStreamFailure && !m_stream.isOk())
        fail(kStreamFailure);
    return m_status;
}

void FArchive::resetStatus()
{
    if (m_status != kStreamFailure)
        m_status = 0;
}

void FArchive::fail(std::int32_t code)
{
    // A stream failure stays: a later wrong object does not hide it.
    if (m_status != kStreamFailure)
        m_status = code;
    if (m_errorHandler)
        m_errorHandler->onArchiveError(code, 0);
    if (std::find(m_errors.begin(), m_errors.end(), code) == m_errors.end())
        m_errors.push_back(code);
}
