#pragma once

#include "core/base/FUnknown.h"

// The host's maker of views: it loads a plug-in's skin (the XML description of its views) from the
// plug-in's bundle and builds named views of it around a controller. Made through IHostClasses
// with kClassId. The unnamed operations are the host's own; the plug-in never calls them
// (host/HostOperations.h says what the stand-in host answers).
//
// Threads: the host's main thread.
class IUserInterfaceProvider : public FUnknown {
public:
    static constexpr FUID kClassId { 0x83424C65, 0xEFD34800, 0xBD108C37, 0x0499F9D4 };
    static constexpr FUID iid = kClassId;

    virtual ResultCode hostOperation1() = 0;
    // 2: loads the skin file of that name from the bundle's resources. bundle: the bundle reference
    // the plug-in's bundleEntry was given (the host's loader handle, borrowed); name: 8-bit text.
    // kResultOk when loaded.
    [[nodiscard]] virtual ResultCode loadSkin(void* bundle, const char* name) = 0;
    virtual ResultCode hostOperation3() = 0;
    virtual ResultCode hostOperation4() = 0;
    virtual ResultCode hostOperation5() = 0;
    virtual ResultCode hostOperation6() = 0;
    virtual ResultCode hostOperation7() = 0;
    // 8: builds the named view of the loaded skin around the controller (borrowed; the view adds
    // its own reference) in the parent window (borrowed). The host's result.
    [[nodiscard]] virtual ResultCode createView(const char* viewName, FUnknown* controller, void* parent) = 0;

protected:
    ~IUserInterfaceProvider() = default;
};
