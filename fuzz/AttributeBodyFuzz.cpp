// Feeds arbitrary bytes to the two readers of attribute data that arrive from files and other
// machines: the first byte chooses the named-value list record (inside an object archive that
// allows strings) or the binary attribute body. Whatever the bytes say, reading must end cleanly;
// what was read is then written out again, and what was written must read back and write the same
// bytes once more.

#include "attributes/AttributeList.h"
#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "objects/CmString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzSupport::check;

namespace {

std::string contentOf(FMemoryStream& stream)
{
    const auto* bytes = reinterpret_cast<const char*>(stream.getData());
    return bytes ? std::string(bytes, std::size_t(stream.getSize())) : std::string();
}

// What was written reads back, and writes the same bytes again.
void roundTripList(FMemoryStream& written, const std::vector<const char*>& allowed)
{
    written.rewind();
    AttributeList back(AttributeList::Order::Sorted);
    FSimpleArchive reader(written, FArchive::kReading, allowed);
    check(back.read(reader));
    FMemoryStream again;
    FSimpleArchive writer(again, FArchive::kWriting);
    check(back.write(writer));
    check(contentOf(again) == contentOf(written));
}

void roundTripBody(FMemoryStream& written)
{
    written.rewind();
    auto back = makeObject<FAttributes>();
    check(FBinArchive(written).readAttributes(*back));
    FMemoryStream again;
    check(FBinArchive(again).writeAttributes(*back));
    check(contentOf(again) == contentOf(written));
}

} // namespace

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
        if (!list.read(archive))
            return 0;
        FSimpleArchive writer(copy, FArchive::kWriting);
        if (list.write(writer))
            roundTripList(copy, allowed);
    } else {
        auto set = makeObject<FAttributes>();
        if (FBinArchive(stream).readAttributes(*set) && FBinArchive(copy).writeAttributes(*set))
            roundTripBody(copy);
    }
    return 0;
}
