// Feeds arbitrary bytes to the simple object archive's reader, as archives arrive from files and
// other machines, with every container class and the memory stream allowed. Whatever the bytes
// say, reading must end cleanly; each object read is then walked and written out again while the
// archive lives.

#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmArray.h"
#include "objects/CmAssociation.h"
#include "objects/CmBTree.h"
#include "objects/CmBTreeDictionary.h"
#include "objects/CmBuffer.h"
#include "objects/CmDLinkedList.h"
#include "objects/CmDictionary.h"
#include "objects/CmHashTable.h"
#include "objects/CmOrderedArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMaxObjects = 16;

// Naming the records here also links their classes into the program.
std::vector<const char*> allowedClasses()
{
    std::vector<const char*> names;
    for (const MetaClass* record : { &CmArray::kMetaClass, &CmOrderedArray::kMetaClass, &CmBTree::kMetaClass,
             &CmBTreeDictionary::kMetaClass, &CmHashTable::kMetaClass, &CmAssociation::kMetaClass,
             &CmBuffer::kMetaClass, &CmDLinkedList::kMetaClass, &CmDictionary::kMetaClass, &FMemoryStream::kMetaClass })
        names.push_back(record->getName());
    return names;
}

void exercise(const CmObject& object)
{
    if (const auto* container = dynamic_cast<const CmContainer*>(&object)) {
        std::int32_t walked = 0;
        const auto iterator = container->newIterator();
        while (!iterator->done() && iterator->next())
            ++walked;
        if (walked != container->count())
            __builtin_trap();
    }
    FMemoryStream copy;
    FSimpleArchive writer(copy, FArchive::kWriting);
    static_cast<void>(writer.writeObject(&object));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<const char*> allowed = allowedClasses();
    FMemoryStream stream;
    stream.writeRaw(data, static_cast<std::int32_t>(size));
    stream.rewind();
    FSimpleArchive archive(stream, FArchive::kReading, allowed);
    // Released before the archive, which may hold the last references to their elements.
    std::vector<IPtr<CmObject>> objects;
    for (int i = 0; i < kMaxObjects; ++i) {
        IPtr<CmObject> object = archive.readObject(nullptr, i % 2 == 0);
        if (!object)
            break;
        exercise(*object);
        objects.push_back(std::move(object));
    }
    objects.clear();
    return 0;
}
