/*
 * Holds the process's product texts and application folders, filled together by the first
 * effective setProductInfo. The placeholder product name doubles as the "not yet set" flag, so no
 * separate state is kept.
 */
#include "files/environment/ApplicationEnvironment.h"

#include "core/base/Singleton.h"
#include "files/environment/OwnBundle.h"
#include "files/environment/detail/ApplicationFolderPaths.h"
#include "platform/ApplicationDataFolders.h"

#include <atomic>
#include <cassert>

namespace {

constexpr const char* kUninitialized = "Uninitialized";

} // namespace

namespace {

constinit std::atomic<ApplicationEnvironment*> g_environment { nullptr };

} // namespace

ApplicationEnvironment& ApplicationEnvironment::instance()
{
    ApplicationEnvironment* environment = processObject(g_environment);
    assert(environment && "the application environment is gone once the module unloaded");
    return *environment;
}

// The product name must start as the placeholder, or setProductInfo would never take effect.
ApplicationEnvironment::ApplicationEnvironment()
    : m_productInfo(kUninitialized, kUninitialized, String(), "Tressvale")
{ }

void ApplicationEnvironment::setProductInfo(const ProductInfo& productInfo, const String& applicationName)
{
    // Passing the placeholder itself as the product name leaves the environment open to another
    // call.
    if (m_productInfo.productName.compare(ConstString(kUninitialized)) != 0)
        return;
    m_productInfo = productInfo;
    static_cast<void>(m_productInfo.productName.convertTo16Bit(CodePage::System));
    const std::shared_ptr<const Platform::Bundle> bundle = getOwnBundle();
    // Without a bundle the folder text is empty; the maker name comes from the texts just copied.
    Files::detail::ApplicationFolderPaths::compute(m_folders, applicationName,
        bundle ? bundle->getFolder() : std::string(), Platform::preferencesFolder(),
        Platform::applicationSupportFolder(), m_productInfo.makerName);
}

// Not guarded by the placeholder test, but a first setProductInfo afterwards overwrites it.
void ApplicationEnvironment::setFourthProductText(const String& text)
{
    m_productInfo.fourthText = text;
}
