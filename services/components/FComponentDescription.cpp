/*
 * Keeps the data of one component class and makes its instances through a create function. Each
 * name setter fills a UTF-16 and an 8-bit form, and the sort order uses the UTF-16 one.
 * createUnknown and getModuleName go through the virtual createInstance and getModulePath, so a
 * subclass that replaces those changes both. A registration number is taken from a process-wide
 * counter when first asked for, not at construction.
 */
#include "services/components/FComponentDescription.h"

#include "files/environment/ApplicationEnvironment.h"

const MetaClass FComponentDescription::kMetaClass("FComponentDescription", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// Constant initialisation makes the counter ready before any dynamic initialiser runs, so static
// objects may ask for numbers.
constinit std::atomic<std::uint32_t> g_lastRegistrationNumber { 0 };

// Null text gives an empty result, and so does a failed conversion; setName then leaves the UTF-16
// form empty while the 8-bit form still has the text.
std::u16string wideOf(const char* text)
{
    String wide(text ? text : "");
    if (!wide.convertTo16Bit())
        return {};
    return wide.text16();
}

std::string narrowOf(const char16_t* text)
{
    String narrow(text ? text : u"");
    if (!narrow.convertTo8Bit())
        return {};
    return narrow.text8();
}

std::int32_t signOf(std::int32_t order)
{
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

FComponentDescription::FComponentDescription(
    const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID& classId)
    : m_create(create)
    , m_cardinality(cardinality)
    , m_category(category ? category : "")
    , m_classId(classId)
{
    setName(name);
}

// The base is default-constructed, as the copy is a new object. The atomics cannot be copied and
// are read one by one, so a change made meanwhile may show in one and not in the other.
FComponentDescription::FComponentDescription(const FComponentDescription& other)
    : CmObject()
    , m_classFlags(other.m_classFlags)
    , m_subCategories(other.m_subCategories)
    , m_version(other.m_version)
    , m_sdkVersion(other.m_sdkVersion)
    , m_subFolder(other.m_subFolder)
    , m_create(other.m_create)
    , m_cardinality(other.m_cardinality)
    , m_name(other.m_name)
    , m_name8(other.m_name8)
    , m_category(other.m_category)
    , m_classId(other.m_classId)
    , m_registrationNumber(other.m_registrationNumber.load())
    , m_available(other.m_available.load())
{ }

void FComponentDescription::setName(const char* name)
{
    m_name8 = name ? name : "";
    m_name = wideOf(name);
}

void FComponentDescription::setName(const char16_t* name)
{
    m_name = name ? name : u"";
    m_name8 = narrowOf(name);
}

void FComponentDescription::setSubFolder(const char16_t* subFolder)
{
    m_subFolder = subFolder ? subFolder : u"";
}

void FComponentDescription::setSubCategories(const char* subCategories)
{
    m_subCategories = subCategories ? subCategories : "";
}

void FComponentDescription::setVersion(const char16_t* version)
{
    m_version = version ? version : u"";
}

void FComponentDescription::setSdkVersion(const char16_t* sdkVersion)
{
    m_sdkVersion = sdkVersion ? sdkVersion : u"";
}

const char16_t* FComponentDescription::getVendor() const
{
    return kBuiltInVendor;
}

const char16_t* FComponentDescription::getUrl() const
{
    return kBuiltInUrl;
}

const char16_t* FComponentDescription::getEmail() const
{
    return kBuiltInEmail;
}

IPtr<FNPath> FComponentDescription::getModulePath() const
{
    // A new path per call: one shared path overwritten by every call would change under a caller
    // on another thread.
    const ApplicationFolders& folders = ApplicationEnvironment::instance().getFolders();
    String bundleName(folders.moduleName.getName());
    return makeObject<FNPath>(bundleName.text16(), folders.bundleContents, FPath::kFile);
}

String FComponentDescription::getModuleName() const
{
    const IPtr<FNPath> path = getModulePath();
    return path ? path->getName() : String();
}

IPtr<FUnknown> FComponentDescription::createInstance(FUnknown* context)
{
    if (m_create == nullptr)
        return {};
    // Passing this lets one create function serve several classes. A null result leaves the flag
    // as it was, so only a success turns it on here.
    IPtr<FUnknown> instance = adopt(m_create(context, this));
    if (instance)
        setAvailable(true);
    return instance;
}

IPtr<FUnknown> FComponentDescription::createUnknown(bool)
{
    return createInstance(nullptr);
}

std::uint32_t FComponentDescription::getRegistrationNumber()
{
    std::uint32_t number = m_registrationNumber.load();
    if (number != kNoRegistrationNumber)
        return number;
    // If two threads take 5 and 6 and the first stores 5, the other's exchange fails and writes 5
    // into its number, so both answer 5.
    const std::uint32_t next = ++g_lastRegistrationNumber;
    // A thread that got here first keeps its number; the one taken here is left unused.
    return m_registrationNumber.compare_exchange_strong(number, next) ? next : number;
}

std::int32_t FComponentDescription::compare(const CmObject* other) const
{
    const auto* description = dynamic_cast<const FComponentDescription*>(other);
    if (description == nullptr)
        return CmObject::compare(other);
    const std::int32_t byCategory
        = ConstString(m_category.c_str()).compare(ConstString(description->m_category.c_str()), CaseMode::Sensitive);
    // Names are compared only within equal categories; signOf turns a result such as -7 into -1.
    if (byCategory != 0)
        return signOf(byCategory);
    return signOf(ConstString(m_name.c_str()).compare(ConstString(description->m_name.c_str()), CaseMode::Sensitive));
}

IPtr<CmObject> FComponentDescription::clone() const
{
    return adopt(new FComponentDescription(*this));
}
