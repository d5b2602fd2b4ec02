/*
 * Loads real C libraries through FDynLibHostClass and checks the handle, the symbol lookup and the
 * result codes. A TextPath hands the host a path text together with a result of the test's
 * choosing, so a load can fail at the path as well as at the library file. The tests need glibc on
 * Linux, since they name its libraries and ask it where its own file lies. The last test reaches
 * the class through the class factory instead of makeObject.
 */
#include "objects/FDynLibHostClass.h"

#include "core/base/ClassFactory.h"
#include "objects/IPath2.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>

#include <algorithm>
#include <string>

namespace {

// A path that knows only its full text, and its folder and name (split after the last "/"), each
// cut to the buffer as paths do; every other operation is not implemented.
class TextPath : public IPath2 {
public:
    explicit TextPath(std::u16string text, ResultCode result = kResultOk)
        : m_text(std::move(text))
        , m_result(result)
    { }

    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // Nothing is counted, because the paths live on the test's stack and a release by the host
    // must not delete them.
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    ResultCode getFullPath(char16_t* buffer) override
    {
        // The text is filled in even when m_result is a failure, so a host that ignored the result
        // would find a loadable path here.
        copyCut(m_text, buffer);
        return m_result;
    }
    ResultCode setFullPath(const char16_t*, std::int32_t) override { return kNotImplemented; }
    ResultCode setName(const char16_t*) override { return kNotImplemented; }
    ResultCode getName(char16_t* buffer) override
    {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0: the name is then the whole
        // text and getFolder gives an empty one. "/no/such/library.so" splits into "/no/such/" and
        // "library.so".
        copyCut(m_text.substr(m_text.rfind(u'/') + 1), buffer);
        return m_result;
    }
    ResultCode getFolder(char16_t* buffer) override
    {
        copyCut(m_text.substr(0, m_text.rfind(u'/') + 1), buffer);
        return m_result;
    }
    ResultCode getPathType(std::int32_t*) override { return kNotImplemented; }
    ResultCode descend(const char16_t*, std::int32_t) override { return kNotImplemented; }
    ResultCode ascend() override { return kNotImplemented; }
    ResultCode getFileType(FileTypeRecord*) override { return kNotImplemented; }
    ResultCode setFileType(const FileTypeRecord*) override { return kNotImplemented; }
    ResultCode makeUnique() override { return kNotImplemented; }
    ResultCode clone(IPath2**) override { return kNotImplemented; }
    ResultCode addTypeExtension(bool) override { return kNotImplemented; }
    ResultCode getExtension(char16_t*) override { return kNotImplemented; }
    ResultCode getNameWithoutExtension(char16_t*) override { return kNotImplemented; }

private:
    static void copyCut(const std::u16string& text, char16_t* buffer)
    {
        // One unit is kept back for the terminating zero: a text of 1023 units goes in whole, one
        // of 1028 loses its last five.
        const std::size_t length = std::min(text.size(), std::size_t(kTextCapacity - 1));
        std::copy_n(text.begin(), length, buffer);
        buffer[length] = 0;
    }

    std::u16string m_text;
    ResultCode m_result;
};

} // namespace

TEST(FDynLibHostClass, LoadsOneLibraryAndKeepsIt)
{
    auto host = makeObject<FDynLibHostClass>();
    IDynamicLibrary& library = *host;
    EXPECT_EQ(library.getHandle(), nullptr);
    EXPECT_EQ(library.getProcAddress("strlen"), nullptr);

    TextPath libc(u"libc.so.6");
    ASSERT_EQ(library.load(&libc), kResultOk);
    void* const handle = library.getHandle();
    EXPECT_NE(handle, nullptr);
    EXPECT_NE(library.getProcAddress("strlen"), nullptr);
    EXPECT_EQ(library.getProcAddress("noSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(library.getProcAddress(nullptr), nullptr);

    TextPath libm(u"libm.so.6");
    // A host that holds a library refuses a second one, even a valid one, and its handle stays
    // that of the first.
    EXPECT_EQ(library.load(&libm), IDynamicLibrary::kAlreadyLoaded);
    EXPECT_EQ(library.getHandle(), handle);
}

TEST(FDynLibHostClass, RefusesPathsThatLoadNothing)
{
    auto host = makeObject<FDynLibHostClass>();
    TextPath missing(u"/no/such/library.so");
    TextPath empty(u"");
    TextPath failing(u"libc.so.6", kResultFalse);
    TextPath withoutExtension(u"libc"); // no extension is added
    EXPECT_EQ(host->load(nullptr), kResultFalse);
    EXPECT_EQ(host->load(&missing), kResultFalse);
    EXPECT_EQ(host->load(&empty), kResultFalse);
    EXPECT_EQ(host->load(&failing), kResultFalse);
    EXPECT_EQ(host->load(&withoutExtension), kResultFalse);
    EXPECT_EQ(host->getHandle(), nullptr);
    // The same host must still load after five refusals; had one of them left a library behind,
    // the answer would be kAlreadyLoaded.
    TextPath libc(u"libc.so.6");
    EXPECT_EQ(host->load(&libc), kResultOk);
}

namespace {

// Where the C library lies on this machine, as a path of exactly the given length: slashes added
// at its start, which name the same file.
std::u16string libcPathOfLength(std::size_t length)
{
    Dl_info info {};
    // Only an absolute file name can be padded, as slashes put before a relative one would name
    // another file. The empty result then fails the caller's assertion.
    if (::dladdr(reinterpret_cast<void*>(&::gnu_get_libc_version), &info) == 0 || !info.dli_fname
        || info.dli_fname[0] != '/')
        return {};
    const std::string file = info.dli_fname;
    if (file.size() > length)
        return {};
    // A file name of 30 characters padded to 1023 gets 993 slashes in front.
    const std::string padded = std::string(length - file.size(), '/') + file;
    return std::u16string(padded.begin(), padded.end());
}

} // namespace

// The path buffers hold 1023 units: a longer text comes cut, and the cut text must not be loaded as
// if it were the path. The fixture's cut text names the C library; the whole text names nothing.
TEST(FDynLibHostClass, RefusesAPathTooLongForTheBuffer)
{
    constexpr std::size_t kLongest = IPath2::kTextCapacity - 1;
    const std::u16string fits = libcPathOfLength(kLongest);
    ASSERT_FALSE(fits.empty()) << "the C library's file was not found";

    // Five units more than the buffer holds, so getFullPath gives the same text for this path and
    // for "exact" below. Of what TextPath answers, only getName tells the two apart, by its
    // ".gone" ending.
    TextPath tooLong(fits + u".gone");
    auto refusing = makeObject<FDynLibHostClass>();
    EXPECT_EQ(refusing->load(&tooLong), kResultFalse);
    EXPECT_EQ(refusing->getHandle(), nullptr);

    TextPath exact(fits);
    auto loading = makeObject<FDynLibHostClass>();
    EXPECT_EQ(loading->load(&exact), kResultOk) << "a path of exactly the longest length fits";
    EXPECT_NE(loading->getProcAddress("strlen"), nullptr);
}

TEST(FDynLibHostClass, IsMadeByTheLibraryIdOnly)
{
    ClassFactory* factory = ClassFactory::instance(true);
    IPtr<FUnknown> made = factory->createByClassId(IDynamicLibrary::iid);
    ASSERT_NE(made, nullptr);
    IPtr<IDynamicLibrary> view = queryAs<IDynamicLibrary>(made.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getHandle(), nullptr);
    EXPECT_NE(castObject<FDynLibHostClass>(made.get()), nullptr);
    // The class can be created by its id, but its name is unknown to the factory.
    EXPECT_EQ(factory->createByName("FDynLibHostClass"), nullptr);
}
