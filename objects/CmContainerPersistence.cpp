#include "objects/CmContainer.h"

#include "core/streaming/FStreamer.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "objects/detail/ContainerWalk.h"

using Objects::detail::walkElements;

namespace {

constexpr const char* kOwnershipName = "ownership";
constexpr const char* kElementsName = "obj";

// A mode read from outside is one of the modes or none: it never makes borrowed elements owned.
std::int16_t validMode(std::int64_t mode)
{
    return mode == CmContainer::kAdopts || mode == CmContainer::kShares ? static_cast<std::int16_t>(mode)
                                                                        : CmContainer::kNone;
}

} // namespace

bool CmContainer::keepsReferences(std::int16_t mode)
{
    return mode == kAdopts || mode == kShares;
}

bool CmContainer::writeOwnership(FStreamer& stream) const
{
    return stream.writeInt16(m_ownership);
}

bool CmContainer::readOwnership(FStreamer& stream)
{
    std::int16_t mode = kNone;
    if (!stream.readInt16(mode))
        return false;
    m_ownership = validMode(mode);
    return true;
}

bool CmContainer::writeTo(IObjectArchive& archive) const
{
    FStreamer& stream = archive.getStreamer();
    const std::int32_t elementCount = count();
    if (!writeOwnership(stream) || !stream.writeInt32(elementCount))
        return false;
    std::int32_t written = 0;
    walkElements(*this, [&](CmObject* element) {
        if (!archive.writeObject(element, true))
            return false;
        ++written;
        return true;
    });
    return written == elementCount;
}

bool CmContainer::addReadElement(IPtr<CmObject> element, std::int16_t keptMode)
{
    if (!element || !addRead(element))
        return false;
    // The reference handed out stays with the container only when its mode releases it again;
    // otherwise whatever handed the element out keeps it alive.
    if (keepsReferences(keptMode))
        (void)element.take();
    return true;
}

bool CmContainer::readFrom(IObjectArchive& archive)
{
    FStreamer& stream = archive.getStreamer();
    std::int16_t storedMode = kNone;
    std::int32_t elementCount = 0;
    if (!stream.readInt16(storedMode) || !stream.readInt32(elementCount) || elementCount < 0)
        return false;
    const std::int16_t mode = count() == 0 ? validMode(storedMode) : m_ownership;
    m_ownership = kNone;
    bool complete = true;
    for (std::int32_t i = 0; i < elementCount && complete; ++i)
        complete = addReadElement(archive.readObject(CmObject::kClassName, true), mode);
    m_ownership = mode;
    return complete;
}

bool CmContainer::storeAttributes(IAttributeSet& attributes) const
{
    if (m_ownership != kNone)
        attributes.setInt(kOwnershipName, m_ownership, 0);
    bool complete = true;
    walkElements(*this, [&](CmObject* element) {
        // The set's list holds a reference of its own, so it may outlive the container.
        element->addRef();
        complete = attributes.appendObject(kElementsName, element, true);
        if (!complete)
            element->release();
        return complete;
    });
    return complete;
}

bool CmContainer::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t storedMode = kNone;
    if (!attributes.getInt(kOwnershipName, storedMode))
        storedMode = kNone;
    const std::int16_t mode = count() == 0 ? validMode(storedMode) : m_ownership;
    m_ownership = kNone;
    bool complete = true;
    while (IPtr<CmObject> element = attributes.nextObject(kElementsName, nullptr))
        if (!addReadElement(std::move(element), mode)) {
            complete = false;
            break;
        }
    m_ownership = mode;
    return complete;
}
