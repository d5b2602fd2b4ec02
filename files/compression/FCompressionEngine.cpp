/*
 * Supplies the defaults an engine inherits. Both factories answer null, which makes
 * FCompressionStream refuse to open over an engine that overrides neither.
 */
#include "files/compression/FCompressionEngine.h"

#include "core/base/FUID.h"

std::unique_ptr<ICompressor> FCompressionEngine::createCompressor()
{
    return nullptr;
}

std::unique_ptr<IDecompressor> FCompressionEngine::createDecompressor()
{
    return nullptr;
}

void FCompressionEngine::getClassID(FUID&) const { }

std::int32_t FCompressionEngine::getFlags() const
{
    return kDefaultFlags;
}

bool FCompressionEngine::hasClassID(const FCompressionEngine* engine, const FUID& classId)
{
    if (engine == nullptr)
        return false;
    FUID own;
    // An engine that does not override getClassID leaves own as constructed, and that value is
    // then compared.
    engine->getClassID(own);
    return own == classId;
}

IPtr<CmObject> FCompressionEngine::clone() const
{
    return makeObject<FCompressionEngine>();
}
