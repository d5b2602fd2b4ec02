#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IValue2;

// The logic behind a view the host builds from a plug-in's skin: the view asks it for the control
// behind each name of the skin, and tells it of the edits the user makes. The IDs are the host's.
//
// Threads: the host's main thread.
class IPlugController : public FUnknown {
public:
    static constexpr FUID iid { 0x6C0E39A1, 0x52F94B8E, 0x9D7A40C3, 0x1E8B27F5 };

    // 1: the control of that name (8-bit text, compared case-sensitively) into *control, borrowed
    // (the view adds its own reference): kResultOk; kResultFalse and null for another name or a
    // control the host did not make.
    [[nodiscard]] virtual ResultCode findControl(const char* name, FUnknown** control) = 0;
    // 2: the user edited the control (borrowed for the call) that carries the tag. kResultOk.
    virtual ResultCode controlChanged(IValue2* control, std::int32_t tag) = 0;

protected:
    ~IPlugController() = default;
};

// A view's "apply": what the user edited takes effect. Asked of the controller.
class IApply : public FUnknown {
public:
    static constexpr FUID iid { 0x0B7D5E22, 0x8C1A4F3D, 0xA6E95B70, 0x4D2C8F19 };

    // 1: kResultOk.
    virtual ResultCode apply() = 0;

protected:
    ~IApply() = default;
};

// The host's object for a device whose view is open (handed to createSetupView): told when the
// view's content changed, so that the host can mark it (unsaved edits).
class IViewOwner : public FUnknown {
public:
    static constexpr FUID iid { 0x3FA2C8D4, 0x71E04B59, 0x8E16D2A7, 0xC5093B6E };

    // 1: the controller (borrowed) says its view changed; message 1.
    virtual void viewChanged(FUnknown* controller, std::int32_t message) = 0;

protected:
    ~IViewOwner() = default;
};
