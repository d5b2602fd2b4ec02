/*
 * Opens a plug-in's shared object, runs its entry handshake and holds its factory until unload. A
 * load passes through file check, loader, symbol lookup, bundleEntry and factory, and each failing
 * step undoes the earlier ones before it returns. m_handle is the mark of a loaded bundle, set
 * only once everything has succeeded. Listing and device creation work through the held factory,
 * whose code lives in the shared object, so whatever they obtain from it must be released before
 * unload.
 */
#include "host/PluginBundle.h"

#include "host/HostOperations.h"
#include "host/RefCounted.h"
#include "platform/BundleLayout.h"
#include "platform/DynamicLoader.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

using BundleEntry = bool (*)(void*);
using GetPluginFactory = IPluginFactory* (*)();

// The fixed-size field may be filled to its last byte with no terminating 0, so the length is
// bounded by Size.
template <std::size_t Size> std::string textOf(const char (&field)[Size])
{
    return std::string(field, strnlen(field, Size));
}

// Encodes each 16-bit unit as one to three UTF-8 bytes, stopping at a 0 or at the end of the
// field. For example, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
template <std::size_t Size> std::string textOf(const char16_t (&field)[Size])
{
    std::string out;
    for (std::size_t i = 0; i < Size && field[i]; ++i) {
        const std::uint32_t c = field[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string hexOf(const std::uint8_t (&id)[16])
{
    // 32 digits and the final 0. Each snprintf writes two digits and a 0 that the next one
    // overwrites.
    char text[33] = {};
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", id[i]);
    return text;
}

} // namespace

PluginBundle::~PluginBundle()
{
    unload();
}

bool PluginBundle::load(const std::string& bundleFolder, std::string& error)
{
    // The old bundle goes first, so a failed load leaves nothing loaded, not even what was there
    // before.
    unload();
    const std::string binary = Platform::bundleExecutablePath(bundleFolder);
    // Requiring a regular file gives a missing or misplaced binary its own message, apart from the
    // loader's errors.
    struct stat info { };
    if (binary.empty() || ::stat(binary.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "no plug-in bundle at " + bundleFolder + " (its binary " + binary + " is missing)";
        return false;
    }
    void* handle = Platform::openSharedObject(binary.c_str());
    if (!handle) {
        error = "cannot load " + binary + ": " + Platform::takeLoaderError();
        return false;
    }
    auto entry = reinterpret_cast<BundleEntry>(Platform::findSharedObjectSymbol(handle, "bundleEntry"));
    auto exit = reinterpret_cast<BundleExit>(Platform::findSharedObjectSymbol(handle, "bundleExit"));
    auto factory = reinterpret_cast<GetPluginFactory>(Platform::findSharedObjectSymbol(handle, "GetPluginFactory"));
    if (!entry || !exit || !factory) {
        error = binary + " lacks an entry point (bundleEntry, bundleExit, GetPluginFactory)";
        Platform::closeSharedObject(handle);
        return false;
    }
    if (!entry(handle)) {
        error = binary + ": bundleEntry refused";
        // bundleExit is called even though bundleEntry refused, and before the handle is closed,
        // because closing may unmap its code.
        exit();
        Platform::closeSharedObject(handle);
        return false;
    }
    m_factory = factory();
    if (!m_factory) {
        error = binary + ": no plug-in factory";
        exit();
        Platform::closeSharedObject(handle);
        return false;
    }
    m_handle = handle;
    m_bundleExit = exit;
    m_folder = bundleFolder;
    return true;
}

void PluginBundle::unload()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit unload. Past this
    // point m_bundleExit is set, since load stores it together with the handle.
    if (!m_handle)
        return;
    // The order matters: release and bundleExit both run code inside the shared object, so they
    // come before it is closed.
    if (m_factory)
        m_factory->release();
    m_factory = nullptr;
    m_bundleExit();
    Platform::closeSharedObject(m_handle);
    m_handle = nullptr;
    m_bundleExit = nullptr;
    m_folder.clear();
}

void PluginBundle::list(std::ostream& out) const
{
    if (!m_factory)
        return;
    PluginFactoryInfo factoryInfo {};
    const ResultCode described = m_factory->getFactoryInfo(&factoryInfo);
    out << "factory: result " << described << ", vendor \"" << textOf(factoryInfo.vendor) << "\", url \""
        << textOf(factoryInfo.url) << "\", e-mail \"" << textOf(factoryInfo.email) << "\", flags " << factoryInfo.flags
        << "\n";
    // A successful query hands over a reference, which is released at the end of the walk. Without
    // the newer interface, only the basic record of each class is printed.
    void* queried = nullptr;
    IPluginFactory3* factory3 = nullptr;
    if (m_factory->queryInterface(IPluginFactory3::iid.bytes(), &queried) == kResultOk)
        factory3 = static_cast<IPluginFactory3*>(queried);
    const std::int32_t count = m_factory->countClasses();
    out << "classes: " << count << "\n";
    for (std::int32_t index = 0; index < count; ++index) {
        // Zeroed anew for each class, so fields the factory leaves unwritten print as empty or 0
        // rather than as the previous class's data.
        PluginClassInfo info {};
        const ResultCode result
            = factory3 ? factory3->getClassInfo2(index, &info) : m_factory->getClassInfo(index, &info);
        out << "class " << index << ": result " << result << ", id " << hexOf(info.classId) << ", cardinality "
            << info.cardinality << ", category \"" << textOf(info.category) << "\", name \"" << textOf(info.name)
            << "\", flags " << info.classFlags << ", sub-categories \"" << textOf(info.subCategories) << "\", vendor \""
            << textOf(info.vendor) << "\", version \"" << textOf(info.version) << "\", SDK version \""
            << textOf(info.sdkVersion) << "\"\n";
        if (!factory3)
            continue;
        PluginClassInfoUnicode wide {};
        const ResultCode wideResult = factory3->getClassInfoUnicode(index, &wide);
        out << "class " << index << " (16-bit): result " << wideResult << ", id " << hexOf(wide.classId)
            << ", cardinality " << wide.cardinality << ", category \"" << textOf(wide.category) << "\", name \""
            << textOf(wide.name) << "\", vendor \"" << textOf(wide.vendor) << "\", version \"" << textOf(wide.version)
            << "\"\n";
    }
    // These calls ask for invalid records on purpose and print the result codes. With 3 classes
    // the valid indexes are 0 to 2, so count asks for 3, the first one past the end.
    PluginClassInfo probe {};
    out << "basic record of index " << count << ": " << m_factory->getClassInfo(count, &probe) << "\n";
    out << "basic record of index -1: " << m_factory->getClassInfo(-1, &probe) << "\n";
    out << "basic record into null: " << m_factory->getClassInfo(0, nullptr) << "\n";
    if (factory3) {
        PluginClassInfoUnicode wideProbe {};
        out << "16-bit record of index " << count << ": " << factory3->getClassInfoUnicode(count, &wideProbe) << "\n";
        out << "16-bit record into null: " << factory3->getClassInfoUnicode(0, nullptr) << "\n";
        factory3->release();
    }
}

void* PluginBundle::createDevice(const TUID& interfaceId, std::string& error) const
{
    if (!m_factory) {
        error = "no plug-in loaded";
        return nullptr;
    }
    const std::int32_t count = m_factory->countClasses();
    for (std::int32_t index = 0; index < count; ++index) {
        PluginClassInfo info {};
        // A class whose record cannot be read is skipped like one of another category.
        if (m_factory->getClassInfo(index, &info) != kResultOk
            || textOf(info.category) != HostOperations::kDeviceCategory)
            continue;
        void* device = nullptr;
        // A success code with a null pointer still counts as failure. The search ends at the first
        // device class either way; later ones are not tried.
        if (m_factory->createInstance(info.classId, interfaceId, &device) == kResultOk && device)
            return device;
        error = "the factory made no device of class \"" + textOf(info.name) + "\"";
        return nullptr;
    }
    error = "the plug-in offers no class of the category \"" + std::string(HostOperations::kDeviceCategory) + "\"";
    return nullptr;
}
