/*
 * Checks the life of a single module: loading, handing out the factory, counting uses, unloading
 * after a delay and refusing unfit binaries. The tests work on copies of built bundles or on
 * binaries written byte by byte, and compare what the module reports with the bundle's call log. A
 * deferred unload is a message pending in the global messenger, so it takes effect only when a
 * test runs delivery passes through dispatch. The messenger and the deferred unload setting belong
 * to the whole process, so a test that changes the setting has to put it back.
 */
#include "services/modules/FModule.h"

#include "platform/ElfArchitecture.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "tests/services/modules/TestBundles.h"

#include <cstring>
#include <elf.h>

using namespace TestBundle;

namespace {

class FModuleTest : public ModuleFolder {
protected:
    // Makes the module without loading it; load or getFactory(true) does that later. The temporary
    // path lives until the module has been made.
    static IPtr<FModule> moduleOf(const std::filesystem::path& bundle)
    {
        return makeObject<FModule>(nativeFolder(bundle).get());
    }
    // Delivery passes of the process's messenger.
    static void dispatch(int passes)
    {
        // The unload delay is counted in passes, not in time, so the tests step through it exactly
        // and never sleep.
        for (int pass = 0; pass < passes; ++pass)
            Services::runMainThreadPass();
    }
};

TEST_F(FModuleTest, LoadsCallsTheEntryAndKeepsTheFactory)
{
    const IPtr<FModule> module = moduleOf(copyBundle("TestComponents", components()));
    ASSERT_TRUE(module->isArchitectureCompatible());
    EXPECT_FALSE(module->isLoaded());
    // With false the call only reports a factory that is already there.
    EXPECT_EQ(module->getFactory(false), nullptr) << "asking without load loads nothing";

    IPluginFactory* factory = module->getFactory(true);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 2);
    EXPECT_TRUE(module->isLoaded());
    EXPECT_EQ(module->getFactory(true), factory) << "the loaded factory is kept";
    // The order shows the steps of a load: the entry, then the request for the factory, then the
    // host context given to it. The second getFactory(true) added no line.
    EXPECT_EQ(logLines(),
        (std::vector<std::string> {
            "TestComponents entry", "TestComponents factory", "TestComponents context silent" }));

    String name;
    module->getName(name);
    // The name is that of the bundle folder without its ".bundle" ending.
    EXPECT_STREQ(name.text8(), "TestComponents");
    // A direct unload works at once and needs no delivery pass.
    module->unload();
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getFactory(false), nullptr);
    EXPECT_EQ(countLog("TestComponents exit"), 1);
}

TEST_F(FModuleTest, TheLastReleaseUnloadsOnceAfterTheDelay)
{
    const IPtr<FModule> module = moduleOf(copyBundle("TestComponents", components()));
    ASSERT_NE(module->getFactory(true), nullptr);
    for (int use = 1; use <= 3; ++use)
        EXPECT_EQ(module->addUse(), use);
    EXPECT_EQ(module->releaseUse(), 2);
    EXPECT_EQ(module->releaseUse(), 1);
    // With one use left nothing may be pending; the unload is posted when the count reaches 0.
    EXPECT_FALSE(globalMessenger()->hasPending(module.get(), FModuleBase::kUnloadMessageId));
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_TRUE(globalMessenger()->hasPending(module.get(), FModuleBase::kUnloadMessageId));
    // The count stops at 0 and does not go negative.
    EXPECT_EQ(module->releaseUse(), 0) << "a release without a use posts nothing new";

    // For a delay of N passes the module is still loaded after pass N and is unloaded in pass N +
    // 1.
    dispatch(FModuleBase::kUnloadDelayPasses);
    EXPECT_TRUE(module->isLoaded()) << "the unload waits for its delay";
    EXPECT_EQ(countLog("TestComponents exit"), 0);
    dispatch(1);
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(countLog("TestComponents exit"), 1);
    // Runs a whole further delay, long enough for a second unload message to show itself if one
    // had been posted.
    dispatch(FModuleBase::kUnloadDelayPasses + 1);
    EXPECT_EQ(countLog("TestComponents exit"), 1) << "exactly one unload";
}

TEST_F(FModuleTest, AUseBeforeTheDelayEndsKeepsTheModuleLoaded)
{
    const IPtr<FModule> module = moduleOf(copyBundle("TestComponents", components()));
    ASSERT_NE(module->getFactory(true), nullptr);
    EXPECT_EQ(module->addUse(), 1);
    EXPECT_EQ(module->releaseUse(), 0);
    // Stops halfway, while the unload is still pending.
    dispatch(FModuleBase::kUnloadDelayPasses / 2);
    EXPECT_EQ(module->addUse(), 1);
    // The new use has withdrawn the pending message, not merely outlived it.
    EXPECT_FALSE(globalMessenger()->hasPending(module.get(), FModuleBase::kUnloadMessageId));
    // Goes well past the point where the first release would have unloaded the module.
    dispatch(FModuleBase::kUnloadDelayPasses + 1);
    EXPECT_TRUE(module->isLoaded());
    EXPECT_EQ(module->releaseUse(), 0);
}

TEST_F(FModuleTest, NeverUnloadAndImmediateUnload)
{
    const IPtr<FModule> kept = moduleOf(copyBundle("TestComponents", components()));
    PluginFactoryInfo info {};
    // Set by hand, since the test bundle's own factory does not report this flag.
    info.flags = PluginFactoryInfo::kNeverUnload;
    kept->setFactoryInfo(info);
    EXPECT_TRUE(kept->isNeverUnload());
    ASSERT_NE(kept->getFactory(true), nullptr);
    // Loading the module did not overwrite the flag, so the count is 0 and still nothing is
    // posted.
    EXPECT_EQ(kept->releaseUse(), 0);
    EXPECT_FALSE(globalMessenger()->hasPending(kept.get(), FModuleBase::kUnloadMessageId));
    EXPECT_TRUE(kept->isLoaded());

    // The other name gives a separate binary and so a module independent of the kept one.
    const IPtr<FModule> module = moduleOf(copyBundle("TestComponents", components(), "Immediate"));
    ASSERT_NE(module->getFactory(true), nullptr);
    // The setting is shared by all modules, so it is off for this one release only and is restored
    // before the check.
    FModuleBase::setDeferredUnload(false);
    EXPECT_EQ(module->releaseUse(), 0);
    FModuleBase::setDeferredUnload(true);
    EXPECT_FALSE(module->isLoaded()) << "without deferred unloading the release unloads at once";
}

TEST_F(FModuleTest, ARefusingEntryLeavesTheModuleUnloadedWithoutExit)
{
    const IPtr<FModule> module = moduleOf(copyBundle("RefusingComponents", components()));
    EXPECT_FALSE(module->load());
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getFactory(true), nullptr);
    // One entry came from load and one from getFactory(true): a refusal is not remembered, and
    // each request tries again.
    EXPECT_EQ(countLog("RefusingComponents entry"), 2);
    // The exit belongs to an accepted entry, so a refused one gets no exit call and is not asked
    // for its factory.
    EXPECT_EQ(countLog("RefusingComponents exit"), 0);
    EXPECT_EQ(countLog("RefusingComponents factory"), 0);
}

TEST_F(FModuleTest, OnlySharedObjectsOfThisArchitectureAreLoaded)
{
    // Each fixture takes the place of a bundle's binary; the loader never sees one of them.
    auto elfHeader = [](unsigned char elfClass, std::uint16_t machine) {
        // 64 bytes are the size of a 64-bit ELF header; the 32-bit header is shorter and fits too.
        // Bytes not set below stay zero.
        std::string bytes(64, '\0');
        std::memcpy(bytes.data(), ELFMAG, SELFMAG);
        bytes[EI_CLASS] = char(elfClass);
        bytes[EI_DATA] = ELFDATA2LSB;
        bytes[EI_VERSION] = EV_CURRENT;
        const std::uint16_t type = ET_DYN;
        // The type follows the identification bytes directly and the machine comes two bytes
        // later. Both ELF classes share these offsets, so one lambda serves both.
        std::memcpy(bytes.data() + EI_NIDENT, &type, sizeof type);
        std::memcpy(bytes.data() + EI_NIDENT + 2, &machine, sizeof machine);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string content;
        // Null where the content is no ELF file and no architecture can be read from it.
        const char* architecture;
    };
    const Case cases[] = {
        { "ThirtyTwoBit", elfHeader(ELFCLASS32, EM_386), "i_386" },
        { "Arm", elfHeader(ELFCLASS64, EM_AARCH64), "arm64" },
        { "Text", "#!/bin/sh\necho not a module\n", nullptr },
    };
    for (const Case& c : cases) {
        const std::filesystem::path bundle = components() / (std::string(c.name) + ".bundle");
        std::filesystem::create_directories(bundle / "Contents" / "Linux");
        // The temporary stream is closed at the end of the statement, so the module finds the
        // whole content on disk.
        std::ofstream(binaryOf(bundle), std::ios::binary) << c.content;
        const IPtr<FModule> module = moduleOf(bundle);
        std::vector<std::string> names;
        // The answer says whether the file could be read as ELF, not whether it fits: the Arm
        // header gives true here and is still incompatible below.
        EXPECT_EQ(module->getArchitectures(names), c.architecture != nullptr) << c.name;
        if (c.architecture) {
            EXPECT_EQ(names, std::vector<std::string> { c.architecture }) << c.name;
        }
        EXPECT_FALSE(module->isArchitectureCompatible()) << c.name;
        EXPECT_FALSE(module->load()) << c.name;
        EXPECT_FALSE(module->isLoaded()) << c.name;
    }
    // A plain file named like a bundle has no binary at all.
    std::ofstream(components() / "Fake.bundle") << "text";
    EXPECT_FALSE(moduleOf(components() / "Fake.bundle")->load());
    // Without a path there is no file to look for, so load answers false.
    EXPECT_FALSE(makeObject<FModule>()->load()) << "a module without path never loads";
}

// A refused module says why: one line on the standard error output naming the binary and the
// reason, whatever refused it.
TEST_F(FModuleTest, ARefusedModuleTellsWhichFileAndWhy)
{
    // A bare header for another machine, enough for the architecture to be read and refused.
    std::string armHeader(64, '\0');
    std::memcpy(armHeader.data(), ELFMAG, SELFMAG);
    armHeader[EI_CLASS] = ELFCLASS64;
    armHeader[EI_DATA] = ELFDATA2LSB;
    armHeader[EI_VERSION] = EV_CURRENT;
    const std::uint16_t type = ET_DYN;
    const std::uint16_t machine = EM_AARCH64;
    std::memcpy(armHeader.data() + EI_NIDENT, &type, sizeof type);
    std::memcpy(armHeader.data() + EI_NIDENT + 2, &machine, sizeof machine);

    auto bundleWith = [&](const char* name, const std::string& content) {
        const std::filesystem::path bundle = components() / (std::string(name) + ".bundle");
        std::filesystem::create_directories(bundle / "Contents" / "Linux");
        std::ofstream(binaryOf(bundle), std::ios::binary) << content;
        return bundle;
    };
    // An intact binary, copied only to take its bytes for the two shortened files.
    const std::filesystem::path good = binaryOf(copyBundle("TestComponents", components()));
    std::ifstream goodFile(good, std::ios::binary);
    const std::string goodBytes((std::istreambuf_iterator<char>(goodFile)), {});
    // A file of 4096 bytes or fewer would come out of substr whole, and the case named Truncated
    // would not be cut at all.
    ASSERT_GT(goodBytes.size(), 4096u);

    struct Case {
        std::filesystem::path bundle;
        std::string reason; // the line's end
    };
    // The cases fail at different stages: reading the architecture, checking the file's size,
    // finding the entry and calling it. The 100 bytes of Headless hold the 64-byte header and 36
    // bytes more, less than one program header of 56 bytes.
    const Case cases[] = {
        { bundleWith("Arm", armHeader),
            std::string("built for arm64, this process runs on ") + Platform::runningArchitecture() },
        { bundleWith("Text", "#!/bin/sh\necho not a module\n"), "not an ELF shared object of a known architecture" },
        { copyBundle("EntrylessComponents", components()), "exports no bundleEntry" },
        { copyBundle("RefusingComponents", components()), "its bundleEntry refused the load" },
        // Cut after its headers: the loader would map pages past the end and the process die.
        { bundleWith("Truncated", goodBytes.substr(0, 4096)),
            "cut short: its segments reach past the end of the file" },
        { bundleWith("Headless", goodBytes.substr(0, 100)), "cut short: its segments reach past the end of the file" },
    };
    for (const Case& c : cases) {
        // The message names the binary inside the bundle, not the bundle folder.
        const std::string prefix = "Module " + binaryOf(c.bundle).string() + ": ";
        // Made anew for each case; opening truncates the file, so lines of an earlier case cannot
        // be counted again.
        StandardErrorCapture capture(outside() / "stderr.txt");
        EXPECT_FALSE(moduleOf(c.bundle)->load()) << c.bundle;
        const std::vector<std::string> lines = capture.lines();
        // Must stop the test on failure, since the next check reads the first line.
        ASSERT_EQ(lines.size(), 1u) << c.bundle;
        EXPECT_EQ(lines[0], prefix + c.reason);
    }
}

TEST_F(FModuleTest, ModulesAreEqualByPath)
{
    const std::filesystem::path bundle = copyBundle("TestComponents", components());
    const IPtr<FModule> first = moduleOf(bundle);
    const IPtr<FModule> second = moduleOf(bundle);
    // The same content under another path is another module.
    const IPtr<FModule> other = moduleOf(copyBundle("TestComponents", components(), "Other"));
    EXPECT_TRUE(first->isEqual(second.get()));
    EXPECT_FALSE(first->isEqual(other.get()));
    // Two modules without a path are not equal to each other, although their paths do not differ.
    EXPECT_FALSE(makeObject<FModule>()->isEqual(makeObject<FModule>().get())) << "modules without path: identity";
    // A clone keeps the path and therefore equals its source.
    const IPtr<CmObject> copy = first->clone();
    EXPECT_TRUE(first->isEqual(copy.get()));
    EXPECT_TRUE(first->isTypeOf("FModuleBase"));
}

} // namespace
