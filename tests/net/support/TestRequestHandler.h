#pragma once

#include "core/base/FObject.h"
#include "net/http/IRequestHandler.h"

namespace NetTestSupport {

// The object and interface plumbing of a test's request handler, which then writes only
// handleRequest (and names itself with DECLARE_FOBJECT_CLASS over this base).
class TestRequestHandler : public FObject, public HTTP::IRequestHandler {
    DECLARE_FOBJECT_CLASS(TestRequestHandler, FObject, "TestRequestHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::IRequestHandler>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
};

} // namespace NetTestSupport
