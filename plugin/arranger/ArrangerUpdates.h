#pragma once

#include "core/base/IHostClasses.h"
#include "core/base/IPtr.h"
#include "core/base/IUpdateHandler.h"

namespace RemoteVUX::detail {

// The host's update handler as the arranger's adapter and bridges get it: made through the class
// maker for each use and released afterwards; empty without a class maker or when the host has none.
[[nodiscard]] inline IPtr<IUpdateHandler> arrangerUpdateHandler(IHostClasses* classes)
{
    if (!classes)
        return {};
    FUnknown* made = nullptr;
    if (classes->createInstance(IUpdateHandler::iid, &made) != kResultOk || !made)
        return {};
    IPtr<FUnknown> object = adopt(made);
    return queryAs<IUpdateHandler>(object.get());
}

} // namespace RemoteVUX::detail
