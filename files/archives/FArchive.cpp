/*
 * Keeps the error state of an archive: reportError records the codes, and checkStream turns a
 * failed stream into one.
 */
#include "files/archives/FArchive.h"

#include "files/streams/FStream.h"

#include <algorithm>

FArchive::FArchive(FStream* stream, Mode mode, IArchiveErrorHandler* errorHandler)
    : m_stream(stream)
    , m_mode(mode)
    , m_errorHandler(errorHandler)
{ }

std::int32_t FArchive::checkStream()
{
    // Testing the status first keeps a lasting stream failure from being reported at each check.
    if (m_status != kStreamFailure && m_stream && !m_stream->isOk())
        reportError(kStreamFailure);
    return m_status;
}

void FArchive::clearStatus()
{
    if (m_status != kStreamFailure)
        m_status = 0;
}

void FArchive::reportError(std::int32_t code)
{
    // The handler hears of repeats too; only the list drops them.
    if (m_errorHandler)
        m_errorHandler->report(code, 0);
    // A stream failure stays: a later error does not hide it.
    if (m_status != kStreamFailure)
        m_status = code;
    if (std::find(m_errors.begin(), m_errors.end(), code) == m_errors.end())
        m_errors.push_back(code);
}
