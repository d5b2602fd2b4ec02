#include "tests/module/TestModule.h"

#include "core/base/ClassFactory.h"
#include "core/base/OneTimeProcedure.h"
#include "core/base/Singleton.h"
#include "core/base/UpdateHandler.h"
#include "files/archives/FArchiveManager.h"
#include "files/compression/FCompressionStream.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/environment/LanguageSettings.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/streams/FMemoryStream.h"
#include "objects/BufferPool.h"
#include "services/components/FComponentRegistry.h"
#include "services/ServicesLibrary.h"

#include <cstdint>
#include <cstring>
#include <limits>

#define TEST_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// Compresses a text through the engine the component registry offers as default and reads it back.
bool compressionRoundTrips()
{
    const char text[] = "a text to squeeze through the registry's default engine";
    FMemoryStream packed;
    {
        auto writer = makeObject<FCompressionStream>(&packed, static_cast<FCompressionEngine*>(nullptr));
        std::int32_t written = 0;
        if (!writer->openForWriting(0.5f) || writer->write(text, sizeof text, &written) != kResultOk
            || written != std::int32_t(sizeof text) || !writer->finish())
            return false;
    }
    packed.rewind();
    auto reader = makeObject<FCompressionStream>(&packed, static_cast<FCompressionEngine*>(nullptr));
    char back[sizeof text] = {};
    std::int32_t read = 0;
    return reader->openForReading(sizeof text) && reader->read(back, sizeof back, &read) == kResultOk
        && read == std::int32_t(sizeof text) && std::memcmp(back, text, sizeof text) == 0;
}

} // namespace

TEST_MODULE_ENTRY int testModuleLoad()
{
    Services::registerLibrary();
    return runInitProcedures(std::numeric_limits<std::uint32_t>::max()) ? 1 : 0;
}

TEST_MODULE_ENTRY int testModuleUse()
{
    const bool singletons = UpdateHandler::instance(true) && ClassFactory::instance(true) && FArchiveManager::instance()
        && BufferPool::instance(true) && globalComponentRegistry();
    const bool processObjects = !nativeFileSystem().fileExists(nullptr)
        && ApplicationEnvironment::instance().getAlertDialog() != nullptr
        && LanguageSettings::instance().getLanguage() >= 0;
    return singletons && processObjects && compressionRoundTrips() ? 1 : 0;
}

TEST_MODULE_ENTRY void testModuleUnload()
{
    static_cast<void>(runTermProcedures()); // always true
    unloadSingletons();
}

TEST_MODULE_ENTRY int testModuleHasClass(const char* name)
{
    const ClassFactory* factory = ClassFactory::instance(false);
    return factory && factory->findByName(name) ? 1 : 0;
}

TEST_MODULE_ENTRY int testModuleHasComponent(const char* category, const char* name)
{
    FComponentRegistry* registry = FComponentRegistry::instance(false);
    return registry && registry->findDescription(category, name) ? 1 : 0;
}
