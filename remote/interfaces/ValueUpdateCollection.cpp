/*
 * Collects values and their IDs in two parallel vectors and writes them out pair by pair. add() is
 * the one method that grows the vectors, always together, so a single index serves both. A clone
 * gets its own vectors but points to the same value objects.
 */
#include "remote/interfaces/ValueUpdateCollection.h"

#include "attributes/FAttributes.h"
#include "remote/interfaces/HostInterfaces.h"

namespace RemoteVUX {

ValueUpdateCollection::ValueUpdateCollection(const ValueUpdateCollection& other)
    : CmObject()
    , m_values(other.m_values)
    , m_ids(other.m_ids)
{ }

void ValueUpdateCollection::add(IValue2* value, std::int32_t id)
{
    // Keeping null out here lets storeAttributes() call each entry without a check.
    if (!value)
        return;
    m_values.emplace_back(value);
    m_ids.push_back(id);
}

IValue2* ValueUpdateCollection::valueAt(std::int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_values[static_cast<std::size_t>(index)].get();
}

std::int32_t ValueUpdateCollection::idAt(std::int32_t index) const
{
    // An ID of 0 can also be a real one, so compare the index with count() to tell them apart.
    if (index < 0 || index >= count())
        return 0;
    return m_ids[static_cast<std::size_t>(index)];
}

bool ValueUpdateCollection::storeAttributes(IAttributeSet& attributes) const
{
    auto* list = dynamic_cast<FAttributes*>(&attributes);
    if (!list)
        return false;
    for (std::size_t index = 0; index < m_values.size(); ++index) {
        if (!list->appendInt("id", m_ids[index]) || !list->appendFloat("value", m_values[index]->getNormalized()))
            return false;
    }
    // An empty collection also ends here: nothing appended, yet true.
    return true;
}

bool ValueUpdateCollection::restoreAttributes(IAttributeSet&)
{
    return false;
}

IPtr<CmObject> ValueUpdateCollection::clone() const
{
    return makeObject<ValueUpdateCollection>(*this);
}

} // namespace RemoteVUX
