/*
 * Finds the raw bytes behind the three byte value classes by testing for each in turn. The pointer
 * is borrowed from the object, so it must not outlive it. An empty value still returns true with
 * size 0, and on false both outputs keep what they had.
 */
#include "attributes/detail/ByteValue.h"

#include "attributes/FAttrBuffer.h"
#include "attributes/detail/AsType.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmBuffer.h"

namespace Attributes::detail {

bool bytesOf(CmObject& object, const void*& bytes, std::int64_t& sizeBytes)
{
    // asType also accepts derived classes; isA then narrows the match to the exact class.
    if (const auto* stream = asType<FMemoryStream>(&object); stream && object.isA(FMemoryStream::kClassName)) {
        bytes = stream->getData();
        sizeBytes = stream->getSize();
        return true;
    }
    if (const auto* buffer = asType<CmBuffer>(&object); buffer && object.isA(CmBuffer::kClassName)) {
        bytes = buffer->data();
        sizeBytes = buffer->fillSize();
        return true;
    }
    if (const auto* reference = asType<FAttrBuffer>(&object); reference && object.isA(FAttrBuffer::kClassName)) {
        bytes = reference->getBytes();
        sizeBytes = reference->getSize();
        return true;
    }
    return false;
}

} // namespace Attributes::detail
