/*
 * Implements a reference-counted component whose state is one integer, and a source that makes it
 * from its class ID. A component starts with one reference; the release that drops the last one
 * deletes it and so lowers the number of living instances.
 */
#include "tests/objects/PlainComponent.h"

#include "core/text/AttributeVariant.h"
#include "core/text/IAttributes.h"

#include <cstring>

namespace TestSupport {

PlainComponent::PlainComponent(std::int64_t level)
    : m_level(level)
{
    ++s_living;
}

ResultCode PlainComponent::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPersistentState::iid)) {
        addRef();
        *object = static_cast<IPersistentState*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t PlainComponent::release()
{
    // The count is copied because m_count is gone once the object is deleted.
    const std::uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

ResultCode PlainComponent::getClassID(TUID& classId)
{
    std::memcpy(classId, kClassId.bytes(), sizeof(TUID));
    return kResultOk;
}

ResultCode PlainComponent::saveState(IAttributes* attributes)
{
    AttributeVariant value;
    value.setInt(m_level);
    return attributes->setValue("level", value);
}

ResultCode PlainComponent::loadState(IAttributes* attributes)
{
    AttributeVariant value;
    // A missing value or one of another kind leaves m_level as it was.
    if (attributes->getValue("level", value) != kResultOk || value.getKind() != AttributeVariant::kInteger)
        return kResultFalse;
    m_level = value.getInt();
    return kResultOk;
}

// A request for a wrapped component gets null even for the known class ID.
IPtr<FUnknown> PlainComponentSource::createUnknownByClassID(const FUID& classId, bool wrapped) const
{
    return classId == PlainComponent::kClassId && !wrapped ? makeObject<PlainComponent>() : nullptr;
}

} // namespace TestSupport
