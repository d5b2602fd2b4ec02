/*
 * Keeps the given stream and, for an FCompressionStream with a positive uncompressed size, an
 * in-memory copy beside it.
 */
#include "files/UncompressedCopy.h"

#include "files/FCompressionStream.h"

UncompressedCopy::UncompressedCopy(IBStream* stream)
    : m_stream(stream)
{
    const FCompressionStream* compressed = castObject<FCompressionStream>(stream);
    if (compressed && compressed->getUncompressedSize() > 0)
        m_copy = FCompressionStream::toMemoryStream(stream);
}
