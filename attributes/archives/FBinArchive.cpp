/*
 * Prepares the tables for writing or reading a binary body and ties references to their instances
 * at the end of a read. The archive works either over a plain stream or inside an object archive,
 * and whether m_owner is set decides where the class check and the count of remaining bytes come
 * from.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AllowedClasses.h"
#include "files/streams/FStream.h"
#include "files/streams/ISizeableStream.h"
#include "objects/IObjectArchive.h"

#include <algorithm>

using Attributes::detail::isAllowedClass;

namespace {

std::int64_t bytesLeftIn(FStream& stream)
{
    const auto sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(&stream));
    std::int64_t size = 0;
    // Minus one means the size is unknown; fits then accepts any count, and the reads themselves
    // must notice the end of the data.
    if (!sizeable || sizeable->getStreamSize(&size) != kResultOk)
        return -1;
    const std::int64_t position = stream.tell();
    return position < 0 ? -1 : std::max<std::int64_t>(size - position, 0);
}

} // namespace

FBinArchive::FBinArchive(FStream& stream, std::vector<const char*> allowedClasses)
    : m_streamer(stream)
    , m_stream(&stream)
    , m_allowed(std::move(allowedClasses))
{ }

FBinArchive::FBinArchive(IObjectArchive& owner)
    : m_streamer(owner.getStreamer())
    , m_owner(&owner)
{ }

FBinArchive::~FBinArchive() = default;

bool FBinArchive::mayCreate(const char* className)
{
    return m_owner ? m_owner->mayCreate(className) : isAllowedClass(className, m_allowed);
}

bool FBinArchive::fits(std::int64_t count, std::int64_t itemBytes)
{
    const std::int64_t left = m_owner ? m_owner->getBytesLeft() : bytesLeftIn(*m_stream);
    // Dividing avoids the overflow that count * itemBytes could have: with 20 bytes left and 8 per
    // item, 20 / 8 is 2, so a count of 3 is refused.
    return left < 0 || count <= left / itemBytes;
}

void FBinArchive::startWriting()
{
    m_written.clear();
    m_held.clear();
    m_nextId = 1;
}

void FBinArchive::startReading()
{
    m_instances.clear();
    m_pending.clear();
}

bool FBinArchive::writeAttributes(FAttributes& set)
{
    startWriting();
    return writeBody(set, 0);
}

bool FBinArchive::readAttributes(FAttributes& set)
{
    startReading();
    if (!readBody(set, 0))
        return false;
    tieReferences();
    return true;
}

void FBinArchive::tieReferences()
{
    // An ID without an instance leaves its reference untied and does not fail the read.
    for (const auto& [reference, holds] : m_pending) {
        const auto found = m_instances.find(reference->getID());
        if (found != m_instances.end())
            reference->setTarget(found->second, holds ? FXmlReference::Tie::Hold : FXmlReference::Tie::Watch);
    }
    m_pending.clear();
}
