/*
 * Offers zlib to the program as a component: a static object hands registerEngine to the init
 * procedures, registerEngine enters create and the class id in the component registry, and an
 * engine made that way hands out a new compressor or decompressor on each request.
 */
#include "files/compression/ZLibEngine.h"

#include "core/base/OneTimeProcedure.h"
#include "files/compression/ZLibCompressor.h"
#include "files/compression/ZLibDecompressor.h"
#include "objects/IComponentSource.h"

namespace {

const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init, &ZLib::ZLibEngine::registerEngine, "ZLibCompressor", 0);

} // namespace

namespace ZLib {

std::unique_ptr<ICompressor> ZLibEngine::createCompressor()
{
    return std::make_unique<ZLibCompressor>();
}

std::unique_ptr<IDecompressor> ZLibEngine::createDecompressor()
{
    return std::make_unique<ZLibDecompressor>();
}

void ZLibEngine::getClassID(FUID& classId) const
{
    classId = kClassId;
}

IPtr<CmObject> ZLibEngine::clone() const
{
    // A new engine serves as the copy, as there is no state to carry over.
    return makeObject<ZLibEngine>();
}

FUnknown* ZLibEngine::create(FUnknown*, FComponentDescription*)
{
    // The cast names FObject as the path by which the pointer converts to FUnknown.
    return static_cast<FObject*>(new ZLibEngine);
}

bool ZLibEngine::registerEngine()
{
    IComponentSource* registry = componentSource();
    return registry != nullptr
        && registry->registerComponent(
            FCompressionEngine::kCategory, kComponentName, kCardinality, &ZLibEngine::create, &kClassId);
}

} // namespace ZLib
