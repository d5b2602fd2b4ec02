#pragma once

#include "core/base/FUnknown.h"
#include "remote/stubs/RemoteInterface.h"

// The remote interfaces through which clients drive the host: transport, login, values, arranger,
// commands, project, project objects, devices and change updates. Each group enters its proxies
// in the stub registry in the order listed here.
//
// An interface listed here has its ID, its name and a proxy that serves queries and carries
// messages (InterfaceStub::invoke); the typed methods, dispatchers and adapters join it with the
// host bridges that serve it.
//
// X(interface, word1, word2, word3, word4)
#define REMOTE_VUX_TRANSPORT_GROUP(X)                                                                                  \
    X(ITransportDevice, 0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99)                                                \
    X(ITransportSlave, 0x6B0B97AF, 0x06AF4326, 0xB6FA6FDC, 0x86B8C1D5)                                                 \
    X(ITransportDisplay, 0x3AC992D6, 0xE18841DD, 0xBFCBD653, 0xB92447D4)

// The login interface; its ID is also the salt of the password digest.
#define REMOTE_VUX_LOGIN_GROUP(X) X(IDuvEVI, 0xE36C7992, 0x6E7440A8, 0x881C0CDD, 0xE9637F9F)

#define REMOTE_VUX_VALUE_GROUP(X)                                                                                      \
    X(IValue2, 0xF76320F7, 0x01FF4C45, 0x8839C5FD, 0xAF339176)                                                         \
    X(IRemoteValueUpdate, 0x268BD549, 0x97754294, 0x8DDFFA6A, 0xE235CC62)

#define REMOTE_VUX_ARRANGER_GROUP(X)                                                                                   \
    X(IArrangerDevice, 0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C99)                                                 \
    X(IArrangerSlave, 0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C98)

#define REMOTE_VUX_COMMAND_GROUP(X) X(IActionManager, 0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F)

#define REMOTE_VUX_PROJECT_INFO_GROUP(X)                                                                               \
    X(IProjectInformation, 0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36)                                             \
    X(IProject, 0x5354D6AC, 0xC0D44532, 0xB1BDA33E, 0x229B9F3D)                                                        \
    X(IProjectNotification, 0x98F69AC5, 0x578D4A22, 0xB8E02781, 0xC06CFF25)

#define REMOTE_VUX_PROJECT_EDIT_GROUP(X) X(IProjectEdit, 0x3F322518, 0x90F4462A, 0xB9E9535C, 0x454C265E)

#define REMOTE_VUX_PROJECT_OBJECT_GROUP(X)                                                                             \
    X(IProjectObject, 0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171)                                                  \
    X(ITrack, 0x2FC820EB, 0xDC93441B, 0x9851EF4F, 0x3212B068)                                                          \
    X(ITempoObject, 0x744BA1A4, 0x81F44B37, 0xB0702929, 0xFB512527)                                                    \
    X(ITempoTrack, 0xA79EB43F, 0x710B473B, 0x88D6F52A, 0xD0DE45BC)                                                     \
    X(IMarkerObject, 0x88B40F9D, 0x54B94B1D, 0xBDFAC646, 0x1F3F12E1)                                                   \
    X(IMarkerTrack, 0xB0B25C64, 0x79AF4A23, 0xB0136441, 0xE4D71DE8)                                                    \
    X(IProjectContext, 0x506DDF3C, 0x719D4A51, 0x838C6843, 0x002C2BEC)                                                 \
    X(IProjectIterator, 0xC89D44AF, 0x5B7D4DA6, 0xAA89C5D7, 0x869EA86B)                                                \
    X(IPlaybackObject, 0x88AB30A8, 0x31784413, 0x8EA2586B, 0xF7AA320B)                                                 \
    X(IPlaybackIterator, 0x4357880D, 0xE7EE45F6, 0x94789378, 0x511F92BC)

#define REMOTE_VUX_DEVICE_GROUP(X)                                                                                     \
    X(IDeviceList, 0x7F60CB8A, 0xB7784BB5, 0x9465FBB7, 0xF9CCC827)                                                     \
    X(IDevice2, 0x6A55D22C, 0xAF994846, 0xA5055148, 0x28B17F11)

#define REMOTE_VUX_UPDATE_GROUP(X)                                                                                     \
    X(IRemoteUpdateHandler, 0xDFEE97F4, 0x9593484B, 0x98199B32, 0x37848B55)                                            \
    X(IRemoteDependent, 0x29334A76, 0xD75C4637, 0x95E6AA78, 0xA1229C33)                                                \
    X(IRemoteValueUpdateHandler, 0x72B3F428, 0xF7E94577, 0x91C076FB, 0x8917047B)

#define REMOTE_VUX_ALL_GROUPS(X)                                                                                       \
    REMOTE_VUX_TRANSPORT_GROUP(X)                                                                                      \
    REMOTE_VUX_LOGIN_GROUP(X)                                                                                          \
    REMOTE_VUX_VALUE_GROUP(X)                                                                                          \
    REMOTE_VUX_ARRANGER_GROUP(X)                                                                                       \
    REMOTE_VUX_COMMAND_GROUP(X)                                                                                        \
    REMOTE_VUX_PROJECT_INFO_GROUP(X)                                                                                   \
    REMOTE_VUX_PROJECT_EDIT_GROUP(X)                                                                                   \
    REMOTE_VUX_PROJECT_OBJECT_GROUP(X)                                                                                 \
    REMOTE_VUX_DEVICE_GROUP(X)                                                                                         \
    REMOTE_VUX_UPDATE_GROUP(X)

namespace RemoteVUX {

#define REMOTE_VUX_DECLARE_INTERFACE(Name, word1, word2, word3, word4)                                                 \
    class Name : public FUnknown {                                                                                     \
    public:                                                                                                            \
        static constexpr FUID iid { word1, word2, word3, word4 };                                                      \
        static constexpr const char* kInterfaceName = #Name;                                                           \
                                                                                                                       \
    protected:                                                                                                         \
        ~Name() = default;                                                                                             \
    };                                                                                                                 \
    class Name##Stub : public Remote::InterfaceStubOf<Name> { };
REMOTE_VUX_ALL_GROUPS(REMOTE_VUX_DECLARE_INTERFACE)
#undef REMOTE_VUX_DECLARE_INTERFACE

// The registry groups, each entering its proxies in the order above.
void enterTransportStubs(Remote::StubFactory::StubClassList& list);
void enterLoginStubs(Remote::StubFactory::StubClassList& list);
void enterValueStubs(Remote::StubFactory::StubClassList& list);
void enterArrangerStubs(Remote::StubFactory::StubClassList& list);
void enterCommandStubs(Remote::StubFactory::StubClassList& list);
void enterProjectInfoStubs(Remote::StubFactory::StubClassList& list);
void enterProjectEditStubs(Remote::StubFactory::StubClassList& list);
void enterProjectObjectStubs(Remote::StubFactory::StubClassList& list);
void enterDeviceStubs(Remote::StubFactory::StubClassList& list);
void enterUpdateHandlerStubs(Remote::StubFactory::StubClassList& list);

} // namespace RemoteVUX
