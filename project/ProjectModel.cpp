#include "plugin/IProjectModel.h"
#include "project/updates/UpdateHandlerImpl.h"

namespace {

// The project model's root classes, offered to the device for as long as this layer is loaded.
class ProjectModel final : public RemoteVUX::IProjectModel {
public:
    ProjectModel() { RemoteVUX::installProjectModel(this); }
    ~ProjectModel() { RemoteVUX::uninstallProjectModel(this); }
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    FUnknown* createRootObject(const FUID& classId, IHostClasses*) override
    {
        if (classId == RemoteVUX::IRemoteUpdateHandler::iid)
            return static_cast<CmObject*>(new RemoteVUX::UpdateHandlerImpl); // made without the host's classes
        return nullptr;
    }
};

ProjectModel s_projectModel;

} // namespace
