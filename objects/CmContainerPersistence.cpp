/*
 * Saves and loads a container's ownership mode and elements in two forms: a binary archive (mode,
 * count, then the objects) and a named attribute set. Both loaders settle the mode first, add the
 * elements while the container's own mode is None, and put the mode back at the end, whether or
 * not the elements were complete. In between, addReadElement decides what happens to each
 * reference.
 */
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
Ownership validMode(std::int64_t mode)
{
    // A number too large for the enum's underlying type changes in the cast, so comparing it back
    // refuses it instead of letting it pass as another mode.
    const auto known = static_cast<Ownership>(mode);
    return mode == static_cast<std::int64_t>(known) && keepsReferences(known) ? known : Ownership::None;
}

} // namespace

bool CmContainer::writeOwnership(FStreamer& stream) const
{
    return stream.writeInt16(static_cast<std::int16_t>(m_ownership));
}

bool CmContainer::readOwnership(FStreamer& stream)
{
    std::int16_t mode = 0;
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
    // A refused element ends the walk early: with the second of three refused, written is 1 and
    // the result false.
    return written == elementCount;
}

bool CmContainer::addReadElement(IPtr<CmObject> element, Ownership keptMode)
{
    if (!element || !addRead(element))
        return false;
    // The reference handed out stays with the container only when its mode releases it again;
    // otherwise whatever handed the element out keeps it alive.
    if (keepsReferences(keptMode))
        static_cast<void>(element.take());
    return true;
}

bool CmContainer::readFrom(IObjectArchive& archive)
{
    FStreamer& stream = archive.getStreamer();
    std::int16_t storedMode = 0;
    std::int32_t elementCount = 0;
    if (!stream.readInt16(storedMode) || !stream.readInt32(elementCount) || elementCount < 0)
        return false;
    // Elements already held are bound to the current mode, so the stored one applies only to an
    // empty container.
    const Ownership mode = count() == 0 ? validMode(storedMode) : m_ownership;
    m_ownership = Ownership::None;
    bool complete = true;
    for (std::int32_t i = 0; i < elementCount && complete; ++i)
        complete = addReadElement(archive.readObject(CmObject::kClassName, true), mode);
    // Needed after a failure too: the elements added before it stay in the container and must be
    // held under this mode.
    m_ownership = mode;
    return complete;
}

bool CmContainer::storeAttributes(IAttributeSet& attributes) const
{
    if (m_ownership != Ownership::None && !attributes.setInt(kOwnershipName, static_cast<std::int16_t>(m_ownership), 0))
        return false;
    bool complete = true;
    walkElements(*this, [&](CmObject* element) {
        // The set's list holds a reference of its own, so it may outlive the container.
        element->addRef();
        complete = attributes.appendObject(kElementsName, element, true);
        // A refused element gives back the reference just taken; those appended before it stay in
        // the set.
        if (!complete)
            element->release();
        return complete;
    });
    return complete;
}

bool CmContainer::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t storedMode = 0;
    if (!attributes.getInt(kOwnershipName, storedMode))
        storedMode = 0;
    const Ownership mode = count() == 0 ? validMode(storedMode) : m_ownership;
    m_ownership = Ownership::None;
    bool complete = true;
    // The list has no stored count, so the first null ends it.
    while (IPtr<CmObject> element = attributes.nextObject(kElementsName, nullptr))
        if (!addReadElement(std::move(element), mode)) {
            complete = false;
            break;
        }
    m_ownership = mode;
    return complete;
}
