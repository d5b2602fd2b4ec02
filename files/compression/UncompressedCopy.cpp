/*
 * Decides once, on construction, whether a memory copy is made; if none is, or making it fails,
 * m_copy stays empty and getStream answers the original stream.
 */
#include "files/compression/UncompressedCopy.h"

#include "files/compression/FCompressionStream.h"

UncompressedCopy::UncompressedCopy(IBStream* stream)
    : m_stream(stream)
{
    const FCompressionStream* compressed = castObject<FCompressionStream>(stream);
    if (compressed && compressed->getUncompressedSize() > 0)
        m_copy = FCompressionStream::toMemoryStream(stream);
}
