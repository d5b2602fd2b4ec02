#pragma once

#include "remote/dispatch/DispatchMessage.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

namespace RemoteVUX {

// The server side a slave implementation derives from (a client written with this framework, or a
// test): calls for the slave interface are dispatched to arrangerChanged, which the subclass gives;
// calls for any other interface answer 3. The plug-in itself makes no object of it.
class IArrangerSlaveImpl : public Remote::Object, public Remote::SkeletonOf<IArrangerSlave> {
public:
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IArrangerSlave>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        if (message.getInterfaceID() != IArrangerSlave::iid)
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }
};

} // namespace RemoteVUX
