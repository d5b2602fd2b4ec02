/*
 * Implements an integer map that can be reached through IAttributes and saved to an archive. set
 * and get work on the map in memory, while writeTo and readFrom must agree on the order of the
 * record's fields.
 */
#include "tests/objects/FakeAttributes.h"

#include "core/streaming/FStreamer.h"
#include "core/text/AttributeVariant.h"
#include "objects/IObjectArchive.h"

namespace TestSupport {

// Ties the class name "FAttributes" to a function that creates this class, with CmObject as its
// parent.
const MetaClass FakeAttributes::kMetaClass(
    "FAttributes", &createCmObject<FakeAttributes>, nullptr, &CmObject::kMetaClass);

ResultCode FakeAttributes::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IAttributes>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

ResultCode FakeAttributes::set(const char* key, AttributeVariant& value)
{
    // A value of another kind is refused and leaves the stored one as it was.
    if (value.getKind() != AttributeVariant::kInteger)
        return kResultFalse;
    m_values[key] = value.getInt();
    return kResultOk;
}

ResultCode FakeAttributes::get(const char* key, AttributeVariant& value)
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return kResultFalse;
    value.setInt(found->second);
    return kResultOk;
}

bool FakeAttributes::writeTo(IObjectArchive& archive) const
{
    FStreamer& stream = archive.getStreamer();
    if (!stream.writeInt32(std::int32_t(m_values.size())))
        return false;
    // The map is sorted, so entries are written in key order whatever the order they were set in.
    for (const auto& [name, value] : m_values)
        if (!stream.writeSizedString8(name.c_str()) || !stream.writeInt64(value))
            return false;
    return true;
}

bool FakeAttributes::readFrom(IObjectArchive& archive)
{
    FStreamer& stream = archive.getStreamer();
    std::int32_t count = 0;
    // A negative count or one above 1000 is taken as a bad record before any entry is read.
    if (!stream.readInt32(count) || count < 0 || count > 1000)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto name = stream.readSizedString8();
        std::int64_t value = 0;
        if (!name || !stream.readInt64(value))
            return false;
        // Read entries join those already in the map and overwrite equal keys. When a later entry
        // fails, the ones read before it stay.
        m_values[name.get()] = value;
    }
    return true;
}

} // namespace TestSupport
