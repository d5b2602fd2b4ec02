/*
 * Writes and reads the top level of the binary archive: a counted list of named objects, then a
 * counted list of named attribute sets. The fields at this level carry no tags, so both directions
 * must take them in exactly the same order. An object root has an ID and, at its first use, a
 * record; a set root is a bare body with neither class name nor ID. Both methods stop at the first
 * failure and leave what was written or added so far in place.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/FStringIDAttribute.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AsType.h"
#include "attributes/detail/BinaryBodyFormat.h"
#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "objects/StringRecord.h"

using namespace Attributes::detail;

bool FBinArchive::writeRoots()
{
    startWriting();
    AttributeList& objects = objectRoots();
    if (!m_streamer.writeInt32(objects.count()))
        return false;
    for (std::int32_t index = 0; index < objects.count(); ++index) {
        FStringIDAttribute* root = objects.at(index);
        CmObject* object = root->getObject();
        if (auto* reference = asType<FXmlReference>(object))
            object = reference->getTarget();
        if (!object)
            return false;
        std::uint64_t id = 0;
        // The ID goes before the record so that the reader can tell whether a record follows. If
        // root A got ID 5 and its record already contained root B as 6, B is written here as just
        // its name and 6.
        const bool isNew = enterWritten(*object, id);
        if (!writeText(m_streamer, root->getName()) || !m_streamer.writeInt64(std::int64_t(id))
            || (isNew && !writeRecord(*object, id, 0)))
            return false;
    }
    AttributeList& sets = attributeRoots();
    if (!m_streamer.writeInt32(sets.count()))
        return false;
    for (std::int32_t index = 0; index < sets.count(); ++index) {
        FStringIDAttribute* root = sets.at(index);
        auto state = makeObject<FAttributes>();
        if (!root->getObject() || !root->getObject()->storeAttributes(*state) || !writeText(m_streamer, root->getName())
            || !writeBody(*state, 0))
            return false;
    }
    return true;
}

bool FBinArchive::readRoots()
{
    startReading();
    std::int32_t count = 0;
    // A root takes at least 4 + 8 bytes, so with 100 bytes left a count above 8 cannot be genuine.
    if (!m_streamer.readInt32(count) || count < 0 || !fits(count, kMinTextBytes + 8))
        return false;
    for (std::int32_t index = 0; index < count; ++index) {
        String name;
        std::int64_t id = 0;
        // ID 0 stands for null in writeItem, so no root may carry it.
        if (!readString(name, m_streamer) || !name.convertTo8Bit() || !m_streamer.readInt64(id) || id == 0)
            return false;
        IPtr<CmObject> root;
        if (m_instances.count(std::uint64_t(id)) != 0) {
            root = IPtr<CmObject>(referTo(std::uint64_t(id)));
        } else {
            // The record of a root not met before carries the same ID.
            auto instance = readRecord(0);
            if (!instance || instance->getID() != std::uint64_t(id))
                return false;
            root = IPtr<CmObject>(instance);
        }
        objectRoots().setObject(name.text8(), root.take(), Ownership::Adopt, AttributeList::kAddAppend);
    }
    if (!m_streamer.readInt32(count) || count < 0 || !fits(count, kMinTextBytes + 4))
        return false;
    for (std::int32_t index = 0; index < count; ++index) {
        String name;
        if (!readString(name, m_streamer) || !name.convertTo8Bit())
            return false;
        auto set = makeObject<FAttributes>();
        if (!readBody(*set, 0))
            return false;
        attributeRoots().setObject(name.text8(), set.take(), Ownership::Adopt, AttributeList::kAddAppend);
    }
    // Done last, because a reference may have been read before the record it names.
    tieReferences();
    return true;
}
