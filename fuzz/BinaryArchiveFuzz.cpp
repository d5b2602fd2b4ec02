// Feeds arbitrary bytes to the binary attribute archive's reader, as a remote call's body arrives
// from the network: the body is read with the value classes a remote reader allows, every object
// placeholder in it is asked for its object, and what was read is written out again. The same
// bytes are also read as the archive's root sections, and as a set's body inside an object archive
// (the form object archives use, where the body may hold the archive's own records). Whatever the
// bytes say, nothing may crash, leak (placeholders that refer to each other included) or hang, and
// what the writer writes must read back.

#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FSubList.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// What was walked already: objects made from placeholders may hold each other.
using Seen = std::set<const CmObject*>;

void resolveObject(CmObject* object, Seen& seen);

// Asks every placeholder of the set, its nested sets and its lists for its object, once each.
void resolveAll(FAttributes& set, Seen& seen)
{
    if (!seen.insert(&set).second)
        return;
    AttributeList& list = set.getList();
    for (std::int32_t index = 0; index < list.count(); ++index)
        resolveObject(list.at(index)->getObject(), seen);
}

void resolveObject(CmObject* object, Seen& seen)
{
    if (object == nullptr)
        return;
    if (object->isA("FAttributes")) {
        resolveAll(*static_cast<FAttributes*>(object), seen);
        return;
    }
    if (!seen.insert(object).second)
        return;
    if (object->isTypeOf("FXmlObject", true)) {
        resolveObject(static_cast<FXmlObject*>(object)->getObject(), seen);
    } else if (object->isA("FObjectList")) {
        const auto& items = *static_cast<FObjectList*>(object);
        for (std::int32_t item = 0; item < items.count(); ++item)
            resolveObject(items.at(item), seen);
    } else if (object->isA("FSubList")) {
        const auto& sets = *static_cast<FSubList*>(object);
        for (std::int32_t item = 0; item < sets.count(); ++item)
            resolveAll(*sets.at(item), seen);
    }
}

void readRoots(const std::uint8_t* data, std::size_t size, const std::vector<const char*>& allowed)
{
    FMemoryStream stream;
    stream.writeRaw(data, static_cast<std::int32_t>(size));
    stream.rewind();
    FBinArchive archive(stream, allowed);
    if (!archive.readRoots())
        return;
    for (const char* name : { "", "a", "o" }) {
        static_cast<void>(archive.getObjectRoot(name, nullptr));
        auto set = makeObject<FAttributes>();
        static_cast<void>(archive.restoreAttributesRoot(name, *set));
    }
}

// The form object archives use: the set's body read inside an object archive, which lets the body
// hold the archive's own object records (shared, or not). What the set writes into an object
// archive must read back there.
void readInsideObjectArchive(const std::uint8_t* data, std::size_t size, const std::vector<const char*>& allowed)
{
    FMemoryStream stream;
    stream.writeRaw(data, static_cast<std::int32_t>(size));
    stream.rewind();
    FSimpleArchive owner(stream, FArchive::kReading, allowed);
    auto set = makeObject<FAttributes>();
    if (!set->readFrom(owner))
        return;
    Seen seen;
    resolveAll(*set, seen);
    FMemoryStream copy;
    FSimpleArchive writer(copy, FArchive::kWriting);
    if (!set->writeTo(writer))
        return;
    copy.rewind();
    FSimpleArchive reader(copy, FArchive::kReading, allowed);
    auto back = makeObject<FAttributes>();
    if (!back->readFrom(reader))
        std::abort(); // what the writer wrote must read back
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Naming the records here also links the classes into the program.
    static const std::vector<const char*> allowed { CmString::kMetaClass.getName(), "Attributes" };
    readRoots(data, size, allowed);
    readInsideObjectArchive(data, size, allowed);
    FMemoryStream stream;
    stream.writeRaw(data, static_cast<std::int32_t>(size));
    stream.rewind();
    auto set = makeObject<FAttributes>();
    if (!FBinArchive(stream, allowed).readAttributes(*set))
        return 0;
    // Half of the inputs are written back as read, with placeholders that were never asked.
    if (size % 2 == 0) {
        Seen seen;
        resolveAll(*set, seen);
    }
    FMemoryStream copy;
    if (!FBinArchive(copy).writeAttributes(*set))
        return 0;
    copy.rewind();
    auto back = makeObject<FAttributes>();
    if (!FBinArchive(copy, allowed).readAttributes(*back))
        std::abort(); // what the writer wrote must read back
    return 0;
}
