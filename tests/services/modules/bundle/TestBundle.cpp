// A component module as a third party would build it: a bundle binary exporting "bundleEntry",
// "bundleExit" and "GetPluginFactory", whose factory offers two classes. Built in variants:
// TEST_BUNDLE_NAME names it in the log, TEST_BUNDLE_ENTRY_ANSWER is what "bundleEntry" answers,
// TEST_BUNDLE_UNICODE says whether the factory offers UTF-16 class records, and
// TEST_BUNDLE_WITHOUT_ENTRY leaves "bundleEntry" out.
#include "services/components/IPluginFactory3.h"
#include "tests/services/modules/bundle/TestBundleInterface.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

// C linkage keeps the names unmangled, so a loader can find them by their plain text. The
// visibility attribute exports them even if the build hides symbols by default.
#define BUNDLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace TestBundle;

// Opens, appends and closes for each line, so several bundle copies can share one file and a line
// is there to read as soon as the call returns. Without the variable nothing is logged.
void log(const std::string& line)
{
    const char* file = std::getenv(kLogVariable);
    if (file == nullptr)
        return;
    if (FILE* stream = std::fopen(file, "a")) {
        std::fprintf(stream, "%s %s\n", TEST_BUNDLE_NAME, line.c_str());
        std::fclose(stream);
    }
}

bool sameId(const TUID& first, const FUID& second)
{
    // The parameter is a reference to the array, so its size is that of the whole id and not of a
    // pointer.
    return std::memcmp(first, second.bytes(), sizeof(TUID)) == 0;
}

// One step of queryInterface. A mismatch leaves the output untouched, so calls can be chained with
// "or" and the caller writes null once at the end.
template <typename Interface> bool answer(Interface* object, const TUID& iid, void** out)
{
    if (!sameId(iid, Interface::iid))
        return false;
    // The caller receives a reference of its own and has to release it.
    object->addRef();
    *out = object;
    return true;
}

template <std::size_t Size> void copyText(char (&field)[Size], const char* text)
{
    std::fill(std::begin(field), std::end(field), '\0');
    // At most Size - 1 characters are copied over the zeros, so the text stays terminated: a field
    // of 8 keeps 7 characters of a longer text.
    std::memcpy(field, text, std::min(std::strlen(text), Size - 1));
}

template <std::size_t Size> void copyText(char16_t (&field)[Size], const char* text)
{
    // Stops at the text's end or after Size - 1 units. The step through unsigned char keeps a byte
    // such as 0xE9 at 0x00E9; a signed char would widen to 0xFFE9.
    for (std::size_t index = 0; index + 1 < Size && text[index]; ++index)
        field[index] = char16_t(static_cast<unsigned char>(text[index]));
}

// Lives on its reference count, which starts at 1 for whoever created it. Creation and destruction
// are logged with the class letter, so a log shows whether each instance was let go.
class Component final : public ITestComponent {
public:
    Component(char letter, FUnknown* hostContext)
        : m_letter(letter)
        , m_hostContext(hostContext)
    {
        log(std::string("create ") + m_letter);
    }

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answer<FUnknown>(this, iid, object) || answer<ITestComponent>(this, iid, object))
            return kResultOk;
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override
    {
        // The new count is kept in a local, because the member is gone once the object has deleted
        // itself.
        const std::uint32_t count = --m_count;
        if (count == 0) {
            log(std::string("destroy ") + m_letter);
            delete this;
        }
        return count;
    }
    // Hands out the pointer as the factory gave it, without adding a reference.
    FUnknown* getHostContext() override { return m_hostContext; }
    char getClassLetter() override { return m_letter; }

private:
    // Private, so that release is the one way to destroy an instance.
    ~Component() = default;

    std::atomic<std::uint32_t> m_count = 1;
    char m_letter;
    FUnknown* m_hostContext;
};

// Describes and creates the two classes. Index 0 and letter A belong to the first, index 1 and
// letter B to the second, and the methods must agree on this.
class Factory final : public IPluginFactory3 {
public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // In the variant without UTF-16 records the newest interface is denied, so a host has to
        // use the older ones. The flags in getFactoryInfo follow the same switch.
        if (answer<FUnknown>(this, iid, object) || answer<IPluginFactory>(this, iid, object)
            || answer<IPluginFactory2>(this, iid, object)
            || (TEST_BUNDLE_UNICODE && answer<IPluginFactory3>(this, iid, object)))
            return kResultOk;
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override
    {
        const std::uint32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }

    ResultCode getFactoryInfo(PluginFactoryInfo* info) override
    {
        copyText(info->vendor, kFactoryVendor);
        copyText(info->url, kFactoryUrl);
        copyText(info->email, kFactoryEmail);
        info->flags = TEST_BUNDLE_UNICODE ? PluginFactoryInfo::kUnicode : 0;
        return kResultOk;
    }
    std::int32_t countClasses() override { return 2; }
    ResultCode getClassInfo(std::int32_t index, PluginClassInfo* info) override
    {
        if (index < 0 || index > 1)
            return kInvalidArgument;
        std::memcpy(info->classId, (index == 0 ? kFirstClassId : kSecondClassId).bytes(), sizeof info->classId);
        info->cardinality = index == 0 ? 1 : 2;
        copyText(info->category, kCategory);
        copyText(info->name, index == 0 ? kFirstName : kSecondName);
        return kResultOk;
    }
    ResultCode getClassInfo2(std::int32_t index, PluginClassInfo* info) override
    {
        // Fills the basic fields first and adds to them. An index outside 0 and 1 is refused
        // there, before anything is written.
        if (getClassInfo(index, info) != kResultOk)
            return kInvalidArgument;
        copyText(info->vendor, index == 0 ? "" : kSecondVendor);
        copyText(info->version, kVersion);
        copyText(info->sdkVersion, kVersion);
        return kResultOk;
    }
    ResultCode getClassInfoUnicode(std::int32_t index, PluginClassInfoUnicode* info) override
    {
        // Takes the narrow record as its source and widens the texts, so both forms describe a
        // class alike.
        PluginClassInfo basic {};
        if (getClassInfo2(index, &basic) != kResultOk)
            return kInvalidArgument;
        std::memcpy(info->classId, basic.classId, sizeof info->classId);
        info->cardinality = basic.cardinality;
        copyText(info->category, basic.category);
        copyText(info->name, basic.name);
        copyText(info->vendor, basic.vendor);
        copyText(info->version, basic.version);
        copyText(info->sdkVersion, basic.sdkVersion);
        return kResultOk;
    }
    ResultCode createInstance(const TUID& classId, const TUID& interfaceId, void** object) override
    {
        *object = nullptr;
        // An unknown class id gives 0 and ends the call with the output already null.
        const char letter = sameId(classId, kFirstClassId) ? 'A' : sameId(classId, kSecondClassId) ? 'B' : 0;
        if (letter == 0)
            return kInvalidArgument;
        Component* component = new Component(letter, m_hostContext);
        // The new component starts at 1 and a successful query raises it to 2, so the release
        // below leaves 1 for the caller. If the interface is unknown, that release brings it to 0
        // and destroys the component.
        const ResultCode result = component->queryInterface(interfaceId, object);
        component->release();
        return result;
    }
    ResultCode setHostContext(FUnknown* context) override
    {
        // Components created from now on get this context; existing ones keep the one they were
        // made with.
        m_hostContext = context;
        void* probe = nullptr;
        // Asks the context for a probe interface to learn whether it is a live host object. A null
        // context counts as silent.
        const bool answers = context && context->queryInterface(kHostProbeIid, &probe) == kResultOk;
        // The probe was needed only for the answer, so its reference is given back at once.
        if (answers)
            static_cast<FUnknown*>(probe)->release();
        log(answers ? "context answers" : "context silent");
        return kResultOk;
    }

private:
    ~Factory() = default;

    std::atomic<std::uint32_t> m_count = 1;
    FUnknown* m_hostContext = nullptr;
};

} // namespace

#ifndef TEST_BUNDLE_WITHOUT_ENTRY
// The answer is fixed when the variant is built. The log line is written first, so a refused load
// leaves its trace too.
BUNDLE_EXPORT bool bundleEntry(void*)
{
    log("entry");
    return TEST_BUNDLE_ENTRY_ANSWER;
}
#endif

BUNDLE_EXPORT bool bundleExit()
{
    log("exit");
    return true;
}

BUNDLE_EXPORT IPluginFactory* GetPluginFactory()
{
    log("factory");
    // Each call makes a new factory with a count of 1, which the caller owns and must release.
    return new Factory;
}
