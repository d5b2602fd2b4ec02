// Feeds arbitrary bytes to the binary attribute archive's reader, as a remote call's body arrives
// from the network: the body is read with the value classes a remote reader allows, every object
// placeholder in it is asked for its object, and what was read is written out again. The same
// bytes are also read as the archive's root sections. Whatever the
// bytes say, nothing may crash, leak (placeholders that refer to each other included) or hang, and
// what the writer writes must read back.

#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FSubList.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void resolveObject(CmObject* object, int depth);

// Asks every placeholder of the set, its nested sets and its lists for its object.
void resolveAll(FAttributes& set, int depth)
{
    if (depth > FBinArchive::kMaxNesting)
        return;
    AttributeList& list = set.getList();
    for (std::int32_t index = 0; index < list.count(); ++index)
        resolveObject(list.at(index)->getObject(), depth);
}

void resolveObject(CmObject* object, int depth)
{
    if (object == nullptr)
        return;
    if (object->isTypeOf("FXmlObject", true)) {
        CmObject* made = static_cast<FXmlObject*>(object)->getObject();
        if (made != nullptr && made->isA("FAttributes"))
            resolveAll(*static_cast<FAttributes*>(made), depth + 1);
    } else if (object->isA("FAttributes")) {
        resolveAll(*static_cast<FAttributes*>(object), depth + 1);
    } else if (object->isA("FObjectList")) {
        const auto& items = *static_cast<FObjectList*>(object);
        for (std::int32_t item = 0; item < items.count(); ++item)
            resolveObject(items.at(item), depth + 1);
    } else if (object->isA("FSubList")) {
        const auto& sets = *static_cast<FSubList*>(object);
        for (std::int32_t item = 0; item < sets.count(); ++item)
            resolveAll(*sets.at(item), depth + 1);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Naming the records here also links the classes into the program.
    static const std::vector<const char*> allowed { CmString::kMetaClass.getName(), "Attributes" };
    readRoots(data, size, allowed);
    FMemoryStream stream;
    stream.writeRaw(data, static_cast<std::int32_t>(size));
    stream.rewind();
    auto set = makeObject<FAttributes>();
    if (!FBinArchive(stream, allowed).readAttributes(*set))
        return 0;
    // Half of the inputs are written back as read, with placeholders that were never asked.
    if (size % 2 == 0)
        resolveAll(*set, 0);
    FMemoryStream copy;
    if (!FBinArchive(copy).writeAttributes(*set))
        return 0;
    copy.rewind();
    auto back = makeObject<FAttributes>();
    if (!FBinArchive(copy, allowed).readAttributes(*back))
        std::abort(); // what the writer wrote must read back
    return 0;
}
