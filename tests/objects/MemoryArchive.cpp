/*
 * Stands in for a real archive by keeping objects in a table and writing only their numbers to the
 * stream. To read back, an archive needs both the bytes and the table they refer to, and rewind
 * returns to the start of the stream.
 */
#include "tests/objects/MemoryArchive.h"

#include "objects/CmObject.h"

#include <algorithm>

namespace TestSupport {

MemoryArchive::MemoryArchive(std::vector<std::uint8_t> bytes, std::vector<IPtr<CmObject>> objects)
    : m_stream(std::move(bytes))
    , m_objects(std::move(objects))
{ }

// Numbers start at 1, and 0 means null. Writing A, B and A again as shared gives 1, 2, 1; writing
// A unshared then adds a second entry, number 3.
bool MemoryArchive::writeObject(const CmObject* object, bool shared)
{
    std::int32_t number = 0;
    if (object) {
        const auto known = std::find(m_objects.begin(), m_objects.end(), object);
        if (shared && known != m_objects.end()) {
            number = std::int32_t(known - m_objects.begin()) + 1;
        } else {
            // The table keeps the object in place of its data; writing never changes it.
            m_objects.emplace_back(const_cast<CmObject*>(object));
            number = std::int32_t(m_objects.size());
        }
    }
    return m_streamer.writeInt32(number);
}

// A stored null, a number outside the table, a failed read and a wrong class all give an empty
// pointer.
IPtr<CmObject> MemoryArchive::readObject(const char* expectedClassName, bool)
{
    std::int32_t number = 0;
    if (!m_streamer.readInt32(number) || number < 1 || number > std::int32_t(m_objects.size()))
        return {};
    const IPtr<CmObject>& object = m_objects[std::size_t(number) - 1];
    if (expectedClassName && !object->isTypeOf(expectedClassName))
        return {};
    return object;
}

void MemoryArchive::rewind()
{
    static_cast<void>(m_streamer.seek(0, kSeekFromStart));
}

void appendInt16(std::vector<std::uint8_t>& bytes, std::int16_t value)
{
    // Shifting the unsigned form is well defined for negative values too. The low byte goes first:
    // 0x1234 becomes 0x34, 0x12.
    const auto bits = static_cast<std::uint16_t>(value);
    bytes.push_back(std::uint8_t(bits));
    bytes.push_back(std::uint8_t(bits >> 8));
}

void appendInt32(std::vector<std::uint8_t>& bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(std::uint8_t(bits >> shift));
}

} // namespace TestSupport
