// Feeds arbitrary bytes to the simple object archive's reader, as archives arrive from files and
// other machines, with every class that has a reader allowed (containers, strings, IDs, dates,
// times, file types, native paths and the component wrapper, which must never make a component).
// Whatever the bytes say, reading must end cleanly; each object read is then walked and written
// out again while the archive lives, and the objects outlive the archive, as a caller's would.

#include "files/archives/FSimpleArchive.h"
#include "files/paths/FFileType.h"
#include "files/paths/FNPath.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmArray.h"
#include "objects/CmAssociation.h"
#include "objects/CmBTree.h"
#include "objects/CmBTreeDictionary.h"
#include "objects/CmBuffer.h"
#include "objects/CmDLinkedList.h"
#include "objects/CmDate.h"
#include "objects/CmDelegatingUnknown.h"
#include "objects/CmDictionary.h"
#include "objects/CmHashTable.h"
#include "objects/CmILinkedList.h"
#include "objects/CmLinkedList.h"
#include "objects/CmOrderedArray.h"
#include "objects/CmQueue.h"
#include "objects/CmStack.h"
#include "objects/CmString.h"
#include "objects/CmTime.h"
#include "objects/CmUID.h"

#include <memory>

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
             &CmBuffer::kMetaClass, &CmDLinkedList::kMetaClass, &CmDictionary::kMetaClass, &CmLinkedList::kMetaClass,
             &CmQueue::kMetaClass, &CmStack::kMetaClass, &CmILinkedList::kMetaClass, &CmString::kMetaClass,
             &CmUID::kMetaClass, &CmDate::kMetaClass, &CmTime::kMetaClass, &FFileType::kMetaClass, &FNPath::kMetaClass,
             &CmDelegatingUnknown::kMetaClass, &FMemoryStream::kMetaClass })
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
    std::vector<IPtr<CmObject>> objects;
    {
        auto archive = std::make_unique<FSimpleArchive>(stream, FArchive::kReading, allowed);
        for (int i = 0; i < kMaxObjects; ++i) {
            IPtr<CmObject> object = archive->readObject(nullptr, i % 2 == 0);
            if (!object)
                break;
            exercise(*object);
            objects.push_back(std::move(object));
        }
    }
    // The archive is gone: whatever the objects hold of what it read must still be theirs.
    objects.clear();
    return 0;
}
