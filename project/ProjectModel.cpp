#include "plugin/IProjectModel.h"
#include "project/devices/IDeviceListImpl.h"
#include "project/projects/IProjectInformationImpl.h"
#include "project/updates/UpdateHandlerImpl.h"
#include "remote/interfaces/HostInterfaces.h"

namespace {

// The project model's root classes, offered to the device for as long as this layer is loaded.
class ProjectModel final : public RemoteVUX::IProjectModel {
public:
    ProjectModel() { RemoteVUX::installProjectModel(this); }
    ~ProjectModel() { RemoteVUX::uninstallProjectModel(this); }
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    FUnknown* createRootObject(const FUID& classId, IHostClasses* hostClasses) override
    {
        if (classId == RemoteVUX::IDeviceList::iid)
            return static_cast<CmObject*>(new RemoteVUX::IDeviceListImpl(hostClasses));
        if (classId == RemoteVUX::IRemoteUpdateHandler::iid)
            return static_cast<CmObject*>(new RemoteVUX::UpdateHandlerImpl); // made without the host's classes
        // The shared project information, a reference added; null before the device initialized.
        if (classId == RemoteVUX::IProjectInformation::iid) {
            IPtr<RemoteVUX::IProjectInformationImpl> shared = RemoteVUX::IProjectInformationImpl::shared();
            return shared ? static_cast<FUnknown*>(static_cast<RemoteVUX::IProjectInformation*>(shared.take()))
                          : nullptr;
        }
        return nullptr;
    }

    void deviceInitialized(IHostClasses* hostClasses) override
    {
        RemoteVUX::IProjectInformationImpl::makeShared(hostClasses);
    }

    void deviceTerminated() override { RemoteVUX::IProjectInformationImpl::releaseShared(); }
};

ProjectModel s_projectModel;

} // namespace
