// Feeds arbitrary bytes to the two readers of attribute data that arrive from files and other
// machines: the first byte chooses the named-value list record (inside an object archive that
// allows strings) or the binary attribute body. Whatever the bytes say, reading must end cleanly;
// what was read is then written out again.

#include "attributes/AttributeList.h"
#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Naming the record here also links the class into the program.
    static const std::vector<const char*> allowed { CmString::kMetaClass.getName() };
    FMemoryStream stream;
    stream.writeRaw(data + 1, static_cast<std::int32_t>(size - 1));
    stream.rewind();
    FMemoryStream copy;
    if (data[0] & 1) {
        AttributeList list(AttributeList::Order::Sorted);
        FSimpleArchive archive(stream, FArchive::kReading, allowed);
        if (list.read(archive)) {
            FSimpleArchive writer(copy, FArchive::kWriting);
            static_cast<void>(list.write(writer));
        }
    } else {
        auto set = makeObject<FAttributes>();
        if (FBinArchive(stream).readAttributes(*set))
            static_cast<void>(FBinArchive(copy).writeAttributes(*set));
    }
    return 0;
}
