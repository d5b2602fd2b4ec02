#include "files/paths/FFileType.h"

#include "files/streams/FStream.h"

#include "core/streaming/SeekMode.h"

#include <algorithm>
#include <array>
#include <vector>

// The registry half of FFileType: the known types and the content detectors.

namespace {

std::vector<const FFileType*>& knownTypes()
{
    static std::vector<const FFileType*> types;
    return types;
}

std::vector<FFileType::Detector>& detectors()
{
    static std::vector<FFileType::Detector> list;
    return list;
}

} // namespace

void FFileType::registerType(const FFileType& type)
{
    knownTypes().push_back(&type);
}

void FFileType::registerDetector(Detector detector)
{
    if (detector)
        detectors().push_back(detector);
}

const FFileType* FFileType::findByExtension(const char16_t* text)
{
    if (!text || !*text)
        return nullptr;
    FFileType probe;
    probe.setDosExtension(text);
    probe.setUnixExtension(text);
    probe.setMimeType(text);
    for (const FFileType* type : knownTypes())
        if (type->matches(probe))
            return type;
    return nullptr;
}

const FFileType* FFileType::detect(FStream& stream)
{
    const std::int64_t position = stream.tell();
    std::array<std::uint8_t, kDetectBytes> bytes {};
    const std::int64_t count = stream.readRaw(bytes.data(), kDetectBytes);
    stream.seek(position, kSeekFromStart);
    return detect(bytes.data(), std::int32_t(std::max<std::int64_t>(count, 0)));
}

const FFileType* FFileType::detect(const std::uint8_t* bytes, std::int32_t count)
{
    if (!bytes || count < 1)
        return nullptr;
    for (Detector detector : detectors())
        if (const FFileType* type = detector(bytes, std::min(count, kDetectBytes)))
            return type;
    return nullptr;
}

const FFileType& FFileType::textFileType()
{
    static const FFileType type(u"Text File", u"TEXT", u"txt", u"txt", u"text/plain", nullptr);
    return type;
}
