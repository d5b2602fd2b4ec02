/*
 * Checks how FDynLibrary finds, loads and unloads plain libraries and bundles, which are folders
 * with the library inside. The test libraries stand beside the test program, and each exports
 * dynTestAnswer with its own number, so answerOf tells which file was really loaded. isInMemory
 * asks the system loader directly, so that unloading is judged by more than the object's own
 * state.
 */
#include "core/system/FDynLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

using AnswerFunction = int (*)();

// canonical follows the /proc/self/exe link to the real program file, so the result does not
// depend on the working directory.
std::filesystem::path testFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// The number the loaded test library answers; 0 when it has no answer function.
int answerOf(const FDynLibrary& library)
{
    // getProcAddress gives an untyped address, which must be cast to the function's real signature
    // before the call.
    const auto answer = reinterpret_cast<AnswerFunction>(library.getProcAddress("dynTestAnswer"));
    return answer ? answer() : 0;
}

// Whether the system has the file loaded now (asked without loading it).
bool isInMemory(const std::filesystem::path& file)
{
    // RTLD_NOLOAD gives a handle only if the file is already loaded, but that handle counts as a
    // reference. Without the dlclose below, asking would itself keep the library in memory.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Turns each char into one 16-bit unit without decoding, so the text has to be ASCII.
std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

TEST(FDynLibrary, LoadsALibraryBesideTheModuleAndFindsItsFunctions)
{
    FDynLibrary library(u"DynTestLibrary", FDynLibrary::AddExtension::Yes);
    ASSERT_TRUE(library.isLoaded());
    EXPECT_FALSE(library.isBundle());
    EXPECT_EQ(answerOf(library), 1);
    EXPECT_EQ(library.getProcAddress("noSuchFunction"), nullptr);
    EXPECT_EQ(library.getProcAddress(nullptr), nullptr);
}

TEST(FDynLibrary, LoadsABundleByItsFolder)
{
    FDynLibrary named(u"DynTestBundle", FDynLibrary::AddExtension::Yes);
    ASSERT_TRUE(named.isLoaded());
    EXPECT_TRUE(named.isBundle());
    EXPECT_EQ(answerOf(named), 2);

    // The same bundle is reached with the extension written out, and below by a full path that
    // ends in a slash.
    FDynLibrary withExtension(u"DynTestBundle.bundle", FDynLibrary::AddExtension::No);
    EXPECT_EQ(answerOf(withExtension), 2);

    const std::string absolute = (testFolder() / "DynTestBundle.bundle/").string();
    FDynLibrary byPath(u16(absolute).c_str(), FDynLibrary::AddExtension::No);
    EXPECT_TRUE(byPath.isBundle());
    EXPECT_EQ(answerOf(byPath), 2);
}

TEST(FDynLibrary, TriesTheBundleBeforeTheLibrary)
{
    // Both a bundle and a plain library bear this name. The bundle answers 3 and the library 4, so
    // the number shows which one was picked.
    FDynLibrary bundleFirst(u"DynTestOrder", FDynLibrary::AddExtension::Yes);
    EXPECT_EQ(answerOf(bundleFirst), 3);
    FDynLibrary libraryOnly(u"DynTestOrder.so", FDynLibrary::AddExtension::No);
    EXPECT_FALSE(libraryOnly.isBundle()) << "a plain file is no bundle";
    EXPECT_EQ(answerOf(libraryOnly), 4);
}

TEST(FDynLibrary, AbsolutePathsAndNamesForTheSystemSearch)
{
    const std::string absolute = (testFolder() / "DynTestLibrary.so").string();
    FDynLibrary byPath(u16(absolute).c_str(), FDynLibrary::AddExtension::No);
    EXPECT_EQ(answerOf(byPath), 1);

    FDynLibrary system(u"libc.so.6", FDynLibrary::AddExtension::No);
    ASSERT_TRUE(system.isLoaded()) << "not beside the module: found by the loader's own search";
    EXPECT_NE(system.getProcAddress("strlen"), nullptr);
}

TEST(FDynLibrary, FailuresAreFalse)
{
    FDynLibrary missing(u"NoSuchLibraryAnywhere", FDynLibrary::AddExtension::Yes);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getProcAddress("dynTestAnswer"), nullptr);
    // With nothing loaded there is nothing to release, and unload reports false.
    EXPECT_FALSE(missing.unload());

    FDynLibrary empty;
    EXPECT_FALSE(empty.init(nullptr, FDynLibrary::AddExtension::Yes));
    EXPECT_FALSE(empty.init(u"", FDynLibrary::AddExtension::Yes));
    EXPECT_FALSE(empty.isLoaded());
}

TEST(FDynLibrary, InitWhileLoadedKeepsTheLibrary)
{
    FDynLibrary library(u"DynTestLibrary", FDynLibrary::AddExtension::Yes);
    // init reports success because a library is loaded, but it ignores the new name: the answer
    // stays 1, where the bundle would give 2.
    EXPECT_TRUE(library.init(u"DynTestBundle", FDynLibrary::AddExtension::Yes));
    EXPECT_EQ(answerOf(library), 1);
}

TEST(FDynLibrary, UnloadReleasesABundleButOnlyForgetsALibrary)
{
    const auto bundleFile = testFolder() / "DynTestBundle.bundle/Contents/Linux/DynTestBundle.so";
    // Without this the later check proves nothing. It also requires that bundles loaded by earlier
    // tests in the same process were released with their objects.
    ASSERT_FALSE(isInMemory(bundleFile));
    FDynLibrary bundle(u"DynTestBundle", FDynLibrary::AddExtension::Yes);
    EXPECT_TRUE(isInMemory(bundleFile));
    EXPECT_TRUE(bundle.unload());
    EXPECT_FALSE(bundle.isLoaded());
    EXPECT_EQ(bundle.getProcAddress("dynTestAnswer"), nullptr);
    EXPECT_FALSE(isInMemory(bundleFile));
    // The first unload cleared the state, so a second one has nothing left to do.
    EXPECT_FALSE(bundle.unload());

    const auto libraryFile = testFolder() / "DynTestLibrary.so";
    {
        FDynLibrary library(u"DynTestLibrary", FDynLibrary::AddExtension::Yes);
        EXPECT_TRUE(library.unload());
    }
    // The file stays loaded even after both the unload and the destructor, unlike the bundle
    // above.
    EXPECT_TRUE(isInMemory(libraryFile)) << "code elsewhere may still point into it";
}

TEST(FDynLibrary, IsAnFObject)
{
    FDynLibrary library;
    EXPECT_STREQ(library.getClassName(), "FDynLibrary");
    EXPECT_TRUE(library.isA("FDynLibrary"));
    // isA matches only the object's own class name, while isTypeOf also accepts its base classes.
    EXPECT_FALSE(library.isA("FObject"));
    EXPECT_TRUE(library.isTypeOf("FObject"));
}
