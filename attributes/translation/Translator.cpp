#include "attributes/translation/Translator.h"

#include "attributes/detail/SafeFileWriter.h"
#include "attributes/detail/TranslationData.h"
#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "core/text/TranslatedString.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/environment/LanguageSettings.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/streams/FStream.h"

#include <cstring>
#include <vector>

namespace {

using namespace Attributes::detail;

constexpr char16_t kLanguageConfigName[] = u"lang.cfg";
constexpr char16_t kTranslationFileName[] = u"translation.xml";
constexpr std::int32_t kLanguageCodeLength = 2;

constinit std::atomic<Translator*> s_global { nullptr };

FUnknown* globalTranslatorInterface()
{
    Translator* translator = Translator::global();
    return translator ? static_cast<ITranslator2*>(translator) : nullptr;
}

// The process-wide translator is handed out, never made, by these IDs.
const MetaClass kTranslatorRecord(nullptr, &globalTranslatorInterface, ITranslator::iid.bytes());
const MetaClass kTranslator2Record(nullptr, &globalTranslatorInterface, ITranslator2::iid.bytes());

const char16_t* lookUpInGlobalTranslator(const char16_t* source)
{
    Translator* translator = Translator::global();
    return translator ? translator->translate(source) : source;
}

// TranslatedString asks the process-wide translator from the module's load to its unload.
struct LookupInstallation {
    LookupInstallation() { TranslatedString::installLookup(&lookUpInGlobalTranslator); }
    ~LookupInstallation() { TranslatedString::installLookup(nullptr); }
    LookupInstallation(const LookupInstallation&) = delete;
    LookupInstallation& operator=(const LookupInstallation&) = delete;
};
const LookupInstallation kLookupInstallation;

std::int32_t hashTableKey(const Translator::TransConstString& key, std::int32_t /*bucketCount*/)
{
    return static_cast<std::int32_t>(Translator::hashKey(key.text));
}

// The whole file, or nothing when it is empty, too large or cannot be read.
std::vector<std::uint8_t> readWholeFile(const FPath& path)
{
    FNFileSystem& fileSystem = nativeFileSystem();
    FPath& file = const_cast<FPath&>(path); // the file system's interface is not const; it only reads
    const std::int64_t size = fileSystem.getFileSize(&file);
    if (size <= 0 || size > Translator::kMaxFileBytes)
        return {};
    FStream* stream = fileSystem.openStream(&file, FFileSystem::kModeRead, nullptr);
    if (!stream)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::int32_t read = 0;
    const bool complete = stream->read(bytes.data(), static_cast<std::int32_t>(size), &read) == kResultOk
        && read == static_cast<std::int32_t>(size);
    static_cast<void>(fileSystem.closeStream(stream)); // read-only: nothing to lose
    return complete ? bytes : std::vector<std::uint8_t> {};
}

} // namespace

bool operator==(const Translator::TransConstString& first, const Translator::TransConstString& second)
{
    if (!first.text || !second.text)
        return first.text == second.text;
    return std::u16string_view(first.text) == std::u16string_view(second.text);
}

Translator* Translator::global()
{
    return processObject(s_global);
}

Translator::Translator()
    : m_languageSettings(LanguageSettings::instance())
    , m_preferencesFolder(FPath::kFolder)
    , m_contentsFolder(FPath::kFolder)
    , m_ownFolders(false)
    , m_table(&hashTableKey, kTableBuckets)
{ }

Translator::Translator(LanguageSettings& languageSettings, const FPath& preferencesFolder, const FPath& contentsFolder)
    : m_languageSettings(languageSettings)
    , m_preferencesFolder(preferencesFolder)
    , m_contentsFolder(contentsFolder)
    , m_ownFolders(true)
    , m_table(&hashTableKey, kTableBuckets)
{ }

Translator::~Translator() = default;

std::uint32_t Translator::hashKey(const char16_t* key)
{
    std::uint32_t hash = 0;
    for (std::int32_t index = 0; key && index < kHashedUnits && key[index] != 0; ++index)
        hash = (key[index] + hash * 63U) % std::uint32_t(kTableBuckets);
    return hash;
}

ResultCode Translator::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, ITranslator::iid) || iidEqual(iid, ITranslator2::iid)) {
        *object = static_cast<ITranslator2*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

void Translator::init(bool loadingOff)
{
    m_initialized = true;
    m_loadingOff = loadingOff;
    if (loadingOff)
        return;
    readLanguageConfig();
    loadTranslationFile();
    selectLanguage();
}

void Translator::initWithLanguage(const char* code)
{
    m_initialized = true;
    m_currentCode = code;
    loadTranslationFile();
}

bool Translator::initFromFile(const char* code, const FPath* path)
{
    m_initialized = true;
    m_currentCode = code;
    return path && loadFile(*path, true);
}

void Translator::readLanguageConfig()
{
    m_currentCode = m_codeBuffer;
    std::memset(m_codeBuffer, 0, sizeof m_codeBuffer);
    FNPath path = fileIn(preferencesFolder(), kLanguageConfigName);
    FNFileSystem& fileSystem = nativeFileSystem();
    FStream* stream = path.isAbsolute() ? fileSystem.openStream(&path, FFileSystem::kModeRead, nullptr) : nullptr;
    if (stream) {
        std::int32_t read = 0;
        if (stream->read(m_codeBuffer, kLanguageCodeLength, &read) != kResultOk || read != kLanguageCodeLength)
            std::memset(m_codeBuffer, 0, sizeof m_codeBuffer);
        static_cast<void>(fileSystem.closeStream(stream)); // read-only: nothing to lose
    }
    if (std::strlen(m_codeBuffer) != std::size_t(kLanguageCodeLength))
        m_currentCode = LanguageSettings::getLanguageCode(m_languageSettings.getLanguage());
}

void Translator::loadTranslationFile()
{
    // A translation kept as a classic resource is the fallback where resources exist; this
    // platform has none, so the file is the only source.
    const FNPath path = fileIn(contentsFolder(), kTranslationFileName);
    if (path.isAbsolute())
        static_cast<void>(loadFile(path, true)); // no file: English
}

void Translator::selectLanguage()
{
    for (const Language& language : m_languages) {
        if (std::strncmp(language.code, m_currentCode, kLanguageCodeLength) == 0) {
            m_languageSettings.setLanguage(LanguageSettings::findLanguageCode(m_currentCode));
            return;
        }
    }
    static_cast<void>(m_table.removeAll()); // the count is of no use here
    m_currentCode = LanguageSettings::getLanguageCode(LanguageSettings::kEnglish);
    m_languageSettings.setLanguage(LanguageSettings::findLanguageCode(m_currentCode));
}

bool Translator::loadFile(const FPath& path, bool registerLanguages)
{
    if (m_loadingOff)
        return false;
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    return !bytes.empty() && loadFromBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()), registerLanguages);
}

bool Translator::loadFromBuffer(const void* data, std::int32_t sizeBytes, bool registerLanguages)
{
    if (m_loadingOff)
        return false;
    return parseTranslationData(static_cast<const std::uint8_t*>(data), sizeBytes, *this,
        registerLanguages ? RegisterLanguages::Yes : RegisterLanguages::No, ShowErrors::Yes, nullptr);
}

std::int32_t Translator::loadFromMemory(const void* data, std::int32_t sizeBytes, std::int32_t* resultOut)
{
    if (resultOut)
        *resultOut = 0;
    return loadFromBuffer(data, sizeBytes, false) ? kLoaded : kFailed;
}

std::int32_t Translator::loadFromResource(void* /*resourceFile*/, const char16_t* /*name*/, const char* tag)
{
    for (const std::string& loaded : m_loadedTags)
        if (tag && loaded == tag)
            return kLoaded;
    // No classic resources on this platform: nothing to read.
    return kFailed;
}

void Translator::setLanguageIndex(std::int32_t index)
{
    const char* code = getLanguageKey(index);
    if (m_loadingOff || !code || (m_currentCode && std::strcmp(code, m_currentCode) == 0))
        return;
    const FNPath path = fileIn(preferencesFolder(), kLanguageConfigName);
    if (!path.isAbsolute())
        return;
    // Replaced as the settings files are: a failure or a crash leaves the old choice whole.
    SafeFileWriter writer(path);
    FStream* stream = writer.open();
    if (!stream)
        return;
    std::int32_t written = 0;
    const bool complete
        = stream->write(code, kLanguageCodeLength, &written) == kResultOk && written == kLanguageCodeLength;
    static_cast<void>(writer.commit(complete)); // a failed write keeps the old file: nothing else to do
}

// A folder that was not found is an empty path: the file in it is then relative, and never used.
FNPath Translator::fileIn(const FPath& folder, const char16_t* name) const
{
    return FNPath(name, folder, FPath::kFile);
}

const FPath& Translator::preferencesFolder() const
{
    return m_ownFolders ? m_preferencesFolder : ApplicationEnvironment::instance().getFolders().applicationPreferences;
}

const FPath& Translator::contentsFolder() const
{
    return m_ownFolders ? m_contentsFolder : ApplicationEnvironment::instance().getFolders().bundleContents;
}

const char* Translator::systemLanguageCode() const
{
    return LanguageSettings::getLanguageCode(m_languageSettings.getSystemLanguage());
}
