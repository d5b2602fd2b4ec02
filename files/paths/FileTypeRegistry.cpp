#include "files/paths/FFileType.h"

#include "core/base/Singleton.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

// The registry half of FFileType: the known types and the content detectors.

namespace {

// Filled by the init procedures while the module loads.
struct Registry {
    std::vector<const FFileType*> types;
    std::vector<FFileType::Detector> detectors;
};

std::atomic<Registry*> s_registry = nullptr;

// Null once the module has unloaded: nothing is known then.
Registry* registry()
{
    return processObject(s_registry);
}

} // namespace

void FFileType::registerType(const FFileType& type)
{
    // Registering a type again (init procedures run once per life of the module) adds nothing.
    Registry* known = registry();
    if (known && std::find(known->types.begin(), known->types.end(), &type) == known->types.end())
        known->types.push_back(&type);
}

void FFileType::registerDetector(Detector detector)
{
    Registry* known = registry();
    if (detector && known
        && std::find(known->detectors.begin(), known->detectors.end(), detector) == known->detectors.end())
        known->detectors.push_back(detector);
}

const FFileType* FFileType::findByExtension(const char16_t* text)
{
    if (!text || !*text)
        return nullptr;
    FFileType probe;
    probe.setDosExtension(text);
    probe.setUnixExtension(text);
    probe.setMimeType(text);
    const Registry* known = registry();
    if (!known)
        return nullptr;
    for (const FFileType* type : known->types)
        if (type->matches(probe))
            return type;
    return nullptr;
}

const FFileType* FFileType::detect(const std::uint8_t* bytes, std::int32_t count)
{
    const Registry* known = registry();
    if (!bytes || count < 1 || !known)
        return nullptr;
    for (Detector detector : known->detectors)
        if (const FFileType* type = detector(bytes, std::min(count, kDetectBytes)))
            return type;
    return nullptr;
}

const FFileType& FFileType::textFileType()
{
    static const FFileType type(u"Text File", u"TEXT", u"txt", u"txt", u"text/plain", nullptr);
    return type;
}
