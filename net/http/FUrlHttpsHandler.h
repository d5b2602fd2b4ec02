#pragma once

#include "net/http/FUrlHttpHandler.h"

// The handler registered for "https": the HTTP handler itself, which refuses the scheme, so that
// nothing meant for an encrypted connection is ever sent in clear.
class FUrlHttpsHandler : public FUrlHttpHandler {
    DECLARE_CMOBJECT_CLASS(FUrlHttpsHandler, FUrlHttpHandler, "FUrlHttpsHandler")

    explicit FUrlHttpsHandler(FUrl* url);

    [[nodiscard]] static IPtr<FUrlHandler> create(FUrl& url);
};
