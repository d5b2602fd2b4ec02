/*
 * Gives a plug-in its way into the host: createInstance maps a class id to an object, and
 * queryInterface answers for the context's own interfaces. Objects such as the transport and the
 * arranger exist once per context and are handed out with an added reference; others, such as the
 * view controls, are made anew for the caller. The arranger and the device tree are made on first
 * use, the transport and the project information in the constructor.
 */
#include "host/HostContext.h"

#include "host/HostDevices.h"
#include "host/HostOperations.h"
#include "host/HostProjectObjects.h"
#include "host/ViewControl.h"
#include "services/values/ValueClassIds.h"

// The update handler is given to the project information and the transport, so it has to be built
// before them. C++ builds members in the order the class declares them, whatever the order here.
HostContext::HostContext(SettingsFile* settings, HeadlessUserInterface::BundleFolderOf bundleFolderOf)
    : m_updateHandler(HostRef<HostUpdateHandler>::adopt(new HostUpdateHandler))
    , m_bundleFolderOf(std::move(bundleFolderOf))
    , m_projects(HostRef<HostProjectInformation>::adopt(new HostProjectInformation(m_updateHandler.get())))
    , m_transport(HostRef<HostTransport>::adopt(new HostTransport(m_updateHandler.get())))
{
    if (settings) {
        // The caller keeps its own reference: one is added, and adopt takes over that one. Without
        // settings, a request for IDefaultPool3 ends in kResultFalse.
        settings->addRef();
        m_settings = HostRef<SettingsFile>::adopt(settings);
    }
}

HostContext::~HostContext() = default;

ResultCode HostContext::queryInterface(const TUID& iid, void** object)
{
    void* answer = nullptr;
    // The casts matter, as each base may sit at its own address in the object. FUnknown is
    // answered through IHostClasses, so asking for it gives the same pointer every time.
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostClasses::iid.bytes()))
        answer = static_cast<IHostClasses*>(this);
    else if (sameId(iid, IApplicationInfo::iid.bytes()))
        answer = static_cast<IApplicationInfo*>(this);
    else if (sameId(iid, IHostInformation::iid.bytes()))
        answer = static_cast<IHostInformation*>(this);
    *object = answer;
    if (!answer)
        return kNoInterface;
    addRef();
    return kResultOk;
}

std::uint32_t HostContext::release()
{
    return m_refs.release([this] { delete this; });
}

ResultCode HostContext::createInstance(const TUID& classId, FUnknown** object)
{
    if (!object)
        return kInvalidArgument;
    *object = nullptr;
    if (sameId(classId, IUserInterfaceProvider::kClassId.bytes())) {
        auto* provider = new HeadlessUserInterface(m_bundleFolderOf);
        // Two references are needed: m_lastUserInterface adopts the one from new, and the added
        // one goes to the caller. The kept one lets getSkinError read the error after the plug-in
        // has released the provider.
        provider->addRef();
        m_lastUserInterface = HostRef<HeadlessUserInterface>::adopt(provider);
        *object = provider;
    } else if (sameId(classId, IUpdateHandler::iid.bytes())) {
        m_updateHandler->addRef();
        *object = m_updateHandler.get();
    } else if (sameId(classId, IDefaultPool3::iid.bytes()) && m_settings) {
        m_settings->addRef();
        *object = static_cast<IDefaultPool3*>(m_settings.get());
    } else if (m_offerMeterScale && sameId(classId, IHostMeterScale::kClassId.bytes())) {
        *object = new HostMeterScale;
    } else if (sameId(classId, IHostProjectInformation::iid.bytes())) {
        m_projects->addRef();
        *object = static_cast<IHostProjectInformation*>(m_projects.get());
    } else if (sameId(classId, IHostProjectConverter::iid.bytes())
        && m_converterOffer.load() != ConverterOffer::NotOffered) {
        // Read now and copied into the converter, so a later change of the offer affects only
        // converters made afterwards.
        const bool serves = m_converterOffer.load() == ConverterOffer::ServesAll;
        *object = new HostProjectConverter([serves](const std::string&) { return serves; });
    } else if (sameId(classId, IHostDeviceList::kClassId.bytes())) {
        *object = new HostDeviceList(getDevices());
    } else if (sameId(classId, IHostTransport::kClassId.bytes())) {
        m_transport->addRef();
        *object = static_cast<IHostTransport*>(m_transport.get());
    } else if (sameId(classId, IHostArranger::kClassId.bytes())) {
        HostArranger& arranger = getArranger();
        arranger.addRef();
        *object = static_cast<IHostArranger*>(&arranger);
    } else if (sameId(classId, IHostCommandManager::kClassId.bytes())) {
        m_commandManager->addRef();
        *object = static_cast<IHostCommandManager*>(m_commandManager.get());
    } else if (sameId(classId, IValue2::iid.bytes())) {
        *object = static_cast<IValue2*>(HostValues::make(m_values, m_updateHandler.get()));
    } else if (sameId(classId, ValueClassIds::kIntDefValue.bytes())) {
        *object = static_cast<IValue2*>(new ViewControl(ViewControl::Kind::Switch));
    } else if (sameId(classId, ValueClassIds::kStringValue.bytes())) {
        *object = static_cast<IValue2*>(new ViewControl(ViewControl::Kind::Text));
    } else if (sameId(classId, ITableControl::kClassId.bytes())) {
        *object = static_cast<IValue2*>(new ViewControl(ViewControl::Kind::Table));
    }
    // Still null when no id matched, or when a known class is not on offer, such as the meter
    // scale with m_offerMeterScale off.
    return *object ? kResultOk : kResultFalse;
}

HostArranger& HostContext::getArranger()
{
    // Made when first needed: its values tell of their first settings on the main run loop.
    std::lock_guard locked(m_arrangerLock);
    // Checked under the lock, or two threads asking at once could each make an arranger.
    if (!m_arranger)
        m_arranger = HostRef<HostArranger>::adopt(new HostArranger(m_updateHandler.get()));
    return *m_arranger.get();
}

const char16_t* HostContext::getApplicationName()
{
    return HostOperations::kApplicationName;
}

const char16_t* HostContext::getApplicationVersion()
{
    return HostOperations::kApplicationVersion;
}

const char* HostContext::getName()
{
    return HostOperations::kHostName;
}

const std::shared_ptr<HostDeviceTree>& HostContext::getDevices()
{
    // call_once makes other threads wait until the sample is in, so none gets a half-filled tree
    // from here. If making it throws, the next call tries again.
    std::call_once(m_devicesMade, [this] {
        m_devices = std::make_shared<HostDeviceTree>(m_updateHandler.get(), m_values);
        m_devices->fillWithSample();
    });
    return m_devices;
}

std::string HostContext::getSkinError() const
{
    // Speaks of the latest provider only: a new one takes the place of an earlier one, and its
    // error is empty until a loadSkin on it fails.
    return m_lastUserInterface ? m_lastUserInterface->getLastError() : std::string();
}
