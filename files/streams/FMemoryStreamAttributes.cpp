/*
 * Saves a memory stream's content as one binary attribute and loads it back.
 */
#include "files/streams/FMemoryStream.h"

#include "objects/IAttributeSet.h"

namespace {

constexpr const char* kDataName = "Data";

} // namespace

bool FMemoryStream::storeAttributes(IAttributeSet& attributes) const
{
    // The 64-bit size must fit INT32_MAX because the restoring side gets it back as a signed
    // 32-bit count.
    const std::int64_t size = getSize();
    if (size > INT32_MAX)
        return false;
    return attributes.setBinary(kDataName, getData(), static_cast<std::uint32_t>(size), false) == kResultOk;
}

bool FMemoryStream::restoreAttributes(IAttributeSet& attributes)
{
    return restoreFromAttribute(attributes, kDataName);
}

bool FMemoryStream::restoreFromAttribute(IAttributeSet& attributes, const char* name)
{
    const std::int32_t size = attributes.getBinarySize(name);
    // Sized before the fetch, so getBinary writes into memory that already has room for size
    // bytes.
    if (!setSize(size))
        return false;
    rewind();
    return size <= 0 || attributes.getBinary(name, getData(), static_cast<std::uint32_t>(size)) == kResultOk;
}
