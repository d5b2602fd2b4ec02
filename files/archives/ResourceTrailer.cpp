/*
 * Converts the record at the end of an archive between its fields and the stream. The type code
 * governs the layout: versionOf turns it into a version, which decides whether an engine ID comes
 * first and how far back the record starts. Call init before write, since write goes by the type
 * it finds.
 */
#include "files/archives/ResourceTrailer.h"

#include "core/streaming/SeekMode.h"
#include "files/archives/ArchiveFormatDesc.h"
#include "files/streams/FStream.h"

#include <algorithm>
#include <cstring>

void ResourceTrailer::init(std::int16_t version, std::int32_t entries, std::int32_t directoryBytes)
{
    std::fill(std::begin(engineId), std::end(engineId), '\0');
    directorySize = directoryBytes;
    entryCount = entries;
    trailerSize = sizeForVersion(version);
    type = typeForVersion(version);
}

bool ResourceTrailer::read(FStream& stream)
{
    if (stream.seek(-4, kSeekFromEnd) < 0 || !stream.readInt32(type))
        return false;
    const std::int16_t version = versionOf(type);
    // Version 1 starts 16 bytes before the end, versions 2 and 3 start 48 before it.
    if (version == 0 || stream.seek(-sizeForVersion(version), kSeekFromEnd) < 0)
        return false;
    if (version >= 2 && stream.readRaw(engineId, kEngineIdBytes) != kEngineIdBytes)
        return false;
    return stream.readInt32(directorySize) && stream.readInt32(entryCount) && stream.readInt32(trailerSize);
}

bool ResourceTrailer::write(FStream& stream) const
{
    if (versionOf(type) >= 2 && stream.writeRaw(engineId, kEngineIdBytes) != kEngineIdBytes)
        return false;
    return stream.writeInt32(directorySize) && stream.writeInt32(entryCount) && stream.writeInt32(trailerSize)
        && stream.writeInt32(type);
}

// Four int32 fields make 16 bytes; the 32 characters of the engine ID bring them to 48.
std::int32_t ResourceTrailer::sizeForVersion(std::int16_t version)
{
    return version < 2 ? kSizeVersion1 : kSizeWithEngine;
}

std::int32_t ResourceTrailer::typeForVersion(std::int16_t version)
{
    if (const auto registered = ArchiveFormatDesc::findDefault(version))
        return registered->typeCode;
    return version > 2 ? kTypeVersion3 : version == 2 ? kTypeVersion2 : kTypeVersion1;
}

// Built-in codes are matched first, so a registration cannot give them another version.
std::int16_t ResourceTrailer::versionOf(std::int32_t code)
{
    if (code == kTypeVersion1)
        return 1;
    if (code == kTypeVersion2)
        return 2;
    if (code == kTypeVersion3)
        return 3;
    const auto registered = ArchiveFormatDesc::findByCode(code);
    // A negative registered version becomes 0 and so counts as unknown.
    return registered ? std::max<std::int16_t>(registered->version, 0) : 0;
}

bool ResourceTrailer::hasEngine() const
{
    FUID id;
    return versionOf(type) >= 2 && getEngineID(id);
}

bool ResourceTrailer::getEngineID(FUID& id) const
{
    // The stored ID has no terminator, so it is parsed from a copy one byte longer. The caller's
    // id changes only on success.
    char text[kEngineIdBytes + 1] = {};
    std::memcpy(text, engineId, kEngineIdBytes);
    FUID parsed;
    if (!parsed.fromString(text) || !parsed.isValid())
        return false;
    id = parsed;
    return true;
}

void ResourceTrailer::setEngineID(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    // Copies the 32 characters without the terminating zero.
    std::memcpy(engineId, text, kEngineIdBytes);
}
