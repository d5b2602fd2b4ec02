/*
 * Joins an engine's coder to an inner stream and keeps the state around it. Opening creates either
 * m_compressor or m_decompressor, and which of them exists decides what the other methods do.
 * Writes pass through the compressor into the inner stream and need finish at the end; reads pull
 * from the inner stream through the decompressor. m_position counts uncompressed bytes in both
 * directions, and m_failed, once set, is not cleared again.
 */
#include "files/compression/FCompressionStream.h"

#include "core/streaming/SeekMode.h"
#include "files/detail/SaturatingAdd.h"
#include "objects/IComponentSource.h"

#include <algorithm>
#include <array>

FCompressionStream::FCompressionStream(IBStream* inner, FCompressionEngine* engine)
    : m_inner(inner)
    , m_engine(engine ? IPtr<FCompressionEngine>(engine) : findDefaultEngine())
{ }

FCompressionStream::FCompressionStream(IBStream* inner, const FUID& engineClassId)
    : m_inner(inner)
{
    IComponentSource* registry = componentSource();
    // Without a registry the engine stays empty, and both open methods then answer false.
    if (registry == nullptr)
        return;
    IPtr<FUnknown> made = registry->createInstanceByClassID(static_cast<FObject*>(this), engineClassId);
    m_engine = castObject<FCompressionEngine>(made);
}

// The coders only borrow the inner stream, so finish has to run while m_inner is still held. The
// members' order keeps this true afterwards: m_inner is declared before the coders and therefore
// released after them.
FCompressionStream::~FCompressionStream()
{
    if (m_compressor && !m_finished)
        static_cast<void>(finish());
    if (m_decompressor)
        static_cast<void>(m_decompressor->end());
}

IPtr<FCompressionEngine> FCompressionStream::findDefaultEngine()
{
    IComponentSource* registry = componentSource();
    if (registry == nullptr)
        return nullptr;
    const std::int32_t count = registry->countComponents(FCompressionEngine::kCategory);
    for (std::int32_t index = 0; index < count; ++index) {
        IPtr<FUnknown> made = registry->createInstance(nullptr, FCompressionEngine::kCategory, index);
        FCompressionEngine* engine = castObject<FCompressionEngine>(made);
        // Equality, not a bit test: an engine that also sets kAlwaysCompresses has flags 3 and is
        // passed over. Each candidate has to be created to be asked, and a component of another
        // type gives null here.
        if (engine && engine->getFlags() == FCompressionEngine::kDefaultFlags)
            return engine;
    }
    return nullptr;
}

bool FCompressionStream::openForWriting(float level)
{
    if (!m_engine || !m_inner || m_compressor || m_decompressor)
        return false;
    m_compressor = m_engine->createCompressor();
    if (m_compressor && m_compressor->begin(m_inner, level))
        return true;
    // Dropping the compressor lets the stream be opened again and keeps the destructor from
    // finishing data that never began.
    m_compressor.reset();
    return false;
}

bool FCompressionStream::openForReading(std::int64_t uncompressedSize)
{
    if (!m_engine || !m_inner || m_compressor || m_decompressor)
        return false;
    // Kept only to be reported; readRaw does not stop at this size.
    m_uncompressedSize = uncompressedSize;
    m_decompressor = m_engine->createDecompressor();
    return m_decompressor && m_decompressor->begin(m_inner);
}

bool FCompressionStream::finish()
{
    if (!m_compressor || m_finished)
        return false;
    // Set before end is called, so that a failed completion is not tried a second time by the
    // destructor.
    m_finished = true;
    if (!m_compressor->end())
        m_failed = true;
    // Also false when an earlier write or flush failed, even if end itself succeeded.
    return !m_failed;
}

ResultCode FCompressionStream::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ISizeableStream>(this, iid, object))
        return kResultOk;
    return FStream::queryInterface(iid, object);
}

// Tries the decompressor's own seek first and otherwise restarts the decompression from the inner
// stream's beginning.
void FCompressionStream::rewind()
{
    // At position 0 nothing has to be decompressed again, and the inner stream is not moved.
    if (m_position == 0)
        return;
    if (m_decompressor) {
        if (m_decompressor->canSeek())
            m_position = m_decompressor->seek(0, kSeekFromStart);
        // Still not 0 when the decompressor cannot seek or its seek answered -1. The order
        // matters: the old state ends, the inner stream goes back, and only then does begin read
        // from it.
        if (m_position != 0) {
            static_cast<void>(m_decompressor->end());
            std::int64_t reached = -1;
            if (m_inner->seek(0, kSeekFromStart, &reached) != kResultOk || !m_decompressor->begin(m_inner))
                m_failed = true;
        }
    }
    m_position = 0;
}

void FCompressionStream::flush()
{
    // After finish there is no open data left to flush, so the call does nothing and is no
    // failure.
    if (m_compressor && !m_finished && !m_compressor->flush())
        m_failed = true;
}

std::int64_t FCompressionStream::readRaw(void* buffer, std::int32_t count)
{
    if (!m_decompressor)
        return 0;
    if (count < 0)
        return -1;
    const std::int32_t produced = m_decompressor->read(buffer, count);
    // The position stays behind the last good byte.
    if (produced < 0) {
        m_failed = true;
        return -1;
    }
    m_position += produced;
    return produced;
}

std::int64_t FCompressionStream::writeRaw(const void* buffer, std::int32_t count)
{
    if (!m_compressor || m_finished)
        return 0;
    if (!m_compressor->write(buffer, count)) {
        m_failed = true;
        // All or nothing: even if the compressor took part of the data, the answer is 0 and the
        // position does not move.
        return 0;
    }
    m_position += count;
    return count;
}

void FCompressionStream::skip(std::int64_t count)
{
    std::array<std::uint8_t, 4096> dropped;
    while (count > 0) {
        // Skipping 10000 bytes asks for 4096, 4096 and 1808. Short reads are allowed for, because
        // count falls by what was really read.
        const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(count, dropped.size()));
        const std::int64_t read = readRaw(dropped.data(), piece);
        if (read <= 0)
            return;
        count -= read;
    }
}

std::int64_t FCompressionStream::seek(std::int64_t position, std::int32_t mode)
{
    if (m_decompressor && m_decompressor->canSeek()) {
        m_position = m_decompressor->seek(position, mode);
        return m_position;
    }
    if (!m_decompressor || (mode != kSeekFromStart && mode != kSeekFromCurrent))
        return m_position;
    // Targets before the start are clamped: from position 100, moving by -150 gives 0.
    const std::int64_t target = std::max<std::int64_t>(
        mode == kSeekFromStart ? position : Files::detail::saturatingAdd(m_position, position), 0);
    // Decompression only runs forward. From position 100 a seek to 40 starts over and drops 40
    // bytes, so the distance below must be taken after rewind has reset m_position.
    if (target < m_position)
        rewind();
    skip(target - m_position);
    return m_position;
}

ResultCode FCompressionStream::getStreamSize(std::int64_t* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    if (!m_engine || !m_decompressor)
        return kOperationFailed;
    *size = m_uncompressedSize;
    // Success does not mean the size is known: it may be the -1 given to openForReading.
    return kResultOk;
}

ResultCode FCompressionStream::setStreamSize(std::int64_t)
{
    return kNotImplemented;
}
