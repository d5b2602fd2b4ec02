#pragma once

#include "core/base/FUnknown.h"
#include "objects/CmContainer.h"
#include "objects/CmString.h"
#include "remote/stubs/RemoteInterface.h"

#include <cstdint>

// The remote interfaces through which clients drive the host: transport, login, values, arranger,
// commands, project, project objects, devices and change updates. Each group enters its proxies
// in the stub registry in the order listed here.
//
// The login and value interfaces are declared whole, with their tables. An interface of the
// X-lists below has its ID, its name and a proxy that serves queries and carries messages
// (InterfaceStub::invoke); its typed methods and table join it with the host bridge that serves it.
//
// X(interface, word1, word2, word3, word4)
#define REMOTE_VUX_TRANSPORT_GROUP(X)                                                                                  \
    X(ITransportDevice, 0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99)                                                \
    X(ITransportSlave, 0x6B0B97AF, 0x06AF4326, 0xB6FA6FDC, 0x86B8C1D5)                                                 \
    X(ITransportDisplay, 0x3AC992D6, 0xE18841DD, 0xBFCBD653, 0xB92447D4)

#define REMOTE_VUX_ARRANGER_GROUP(X)                                                                                   \
    X(IArrangerDevice, 0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C99)                                                 \
    X(IArrangerSlave, 0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C98)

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

// The value update handler's table joins it with the collection class its polls answer.
#define REMOTE_VUX_VALUE_UPDATE_HANDLER(X) X(IRemoteValueUpdateHandler, 0x72B3F428, 0xF7E94577, 0x91C076FB, 0x8917047B)

#define REMOTE_VUX_ALL_GROUPS(X)                                                                                       \
    REMOTE_VUX_TRANSPORT_GROUP(X)                                                                                      \
    REMOTE_VUX_ARRANGER_GROUP(X)                                                                                       \
    REMOTE_VUX_PROJECT_EDIT_GROUP(X)                                                                                   \
    REMOTE_VUX_PROJECT_OBJECT_GROUP(X)                                                                                 \
    REMOTE_VUX_VALUE_UPDATE_HANDLER(X)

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

// The login interface; its ID is also the salt of the password digest.
class IDuvEVI : public FUnknown {
public:
    static constexpr FUID iid { 0xE36C7992, 0x6E7440A8, 0x881C0CDD, 0xE9637F9F };
    static constexpr const char* kInterfaceName = "IDuvEVI";
    // Results of login.
    static constexpr std::int64_t kLoginAccepted = 0;
    static constexpr std::int64_t kLoginRefused = 1;
    static constexpr std::int64_t kLoginNotAText = 2;
    static constexpr std::int64_t kLoginNotReached = 4;

    // A new text; the caller owns it.
    virtual CmString* getName() = 0;
    virtual bool isLoginNeeded() = 0;
    virtual std::int64_t login(CmString* credential) = 0;
    // A new text; the caller owns it.
    virtual CmString* getVersion() = 0;

protected:
    ~IDuvEVI() = default;
};

// A host value as clients see it. Texts are new CmString objects the caller owns; booleans travel
// as 0 or 1.
class IValue2 : public FUnknown {
public:
    static constexpr FUID iid { 0xF76320F7, 0x01FF4C45, 0x8839C5FD, 0xAF339176 };
    static constexpr const char* kInterfaceName = "IValue2";

    virtual CmString* getText() = 0;
    virtual void setText(CmString* text, std::int64_t notify) = 0;
    virtual std::int64_t getValue() = 0;
    virtual void setValue(std::int64_t value) = 0;
    virtual std::int64_t getMin() = 0;
    virtual std::int64_t getMax() = 0;
    virtual std::int64_t getUnnamed6() = 0;
    virtual std::int64_t getTag() = 0;
    virtual void setUnnamed8(bool state) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
    virtual void setEditing(bool begin) = 0;
    virtual bool getUnnamed12() = 0;
    virtual void setValueNotify(std::int64_t value, std::int64_t notify) = 0;
    virtual void setMin(std::int64_t minimum) = 0;
    virtual void setMax(std::int64_t maximum) = 0;
    virtual double getValueFloat() = 0;
    virtual void setValueFloat(double value, std::int64_t notify) = 0;
    virtual double getMinFloat() = 0;
    virtual double getMaxFloat() = 0;
    virtual void setMinFloat(double minimum) = 0;
    virtual void setMaxFloat(double maximum) = 0;
    virtual double getNormalized() = 0;
    virtual void setNormalized(double value, std::int64_t notify) = 0;
    virtual bool resetToDefault() = 0;
    virtual bool setDefaultFloat(double value) = 0;
    virtual double getDefaultFloat() = 0;
    virtual bool getStateFlag(std::int64_t kind) = 0;
    virtual void setStateFlag(std::int64_t kind, std::int64_t on) = 0;
    // The client object told of changes (an IRemoteValueUpdate), or null.
    virtual void setUpdateTarget(FUnknown* target) = 0;

protected:
    ~IValue2() = default;
};

// Implemented by clients: told when a value they follow changes or goes.
class IRemoteValueUpdate : public FUnknown {
public:
    static constexpr FUID iid { 0x268BD549, 0x97754294, 0x8DDFFA6A, 0xE235CC62 };
    static constexpr const char* kInterfaceName = "IRemoteValueUpdate";

    virtual void valueChanged(
        FUnknown* value, double normalized, CmString* text, std::int64_t enabled, std::int64_t unnamed12)
        = 0;
    virtual void valueRemoved(FUnknown* value) = 0;

protected:
    ~IRemoteValueUpdate() = default;
};

class IProject;

// Implemented by clients: told when projects come, go, or become active.
class IProjectNotification : public FUnknown {
public:
    static constexpr FUID iid { 0x98F69AC5, 0x578D4A22, 0xB8E02781, 0xC06CFF25 };
    static constexpr const char* kInterfaceName = "IProjectNotification";

    virtual void projectActivated(IProject* project) = 0;
    virtual void projectDeactivated(IProject* project) = 0;
    // These two wait until the client handled them.
    virtual void projectAdded(IProject* project) = 0;
    virtual void projectRemoved(IProject* project) = 0;

protected:
    ~IProjectNotification() = default;
};

// The host's open projects. Interface results carry one reference for the caller.
class IProjectInformation : public FUnknown {
public:
    static constexpr FUID iid { 0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36 };
    static constexpr const char* kInterfaceName = "IProjectInformation";

    virtual std::int64_t getProjectCount() = 0;
    virtual IProject* getProject(std::int64_t index) = 0;
    virtual IProject* getActiveProject() = 0;
    virtual void addNotification(IProjectNotification* notification) = 0;
    virtual void removeNotification(IProjectNotification* notification) = 0;

protected:
    ~IProjectInformation() = default;
};

// One project. Interface results carry one reference for the caller.
class IProject : public FUnknown {
public:
    static constexpr FUID iid { 0x5354D6AC, 0xC0D44532, 0xB1BDA33E, 0x229B9F3D };
    static constexpr const char* kInterfaceName = "IProject";

    virtual double readDouble() = 0;
    virtual void writeDouble(double value) = 0;
    virtual void trigger() = 0;
    virtual void sendText(CmString* text) = 0;
    virtual double readFloat() = 0;
    virtual std::int64_t readInteger() = 0;
    virtual IProjectContext* getContext(FUnknown* object) = 0;
    virtual ITempoTrack* getTempoTrack() = 0;
    virtual IMarkerTrack* getMarkerTrack() = 0;
    virtual double convert(double value) = 0;

protected:
    ~IProject() = default;
};

// The host's command list: categories, their commands and titles, search and execution.
class IActionManager : public FUnknown {
public:
    static constexpr FUID iid { 0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F };
    static constexpr const char* kInterfaceName = "IActionManager";

    virtual void executeAction(CmString* category, CmString* action) = 0;
    // New containers and texts; the caller owns them.
    virtual CmContainer* getTitles(CmString* category, CmString* action) = 0;
    virtual CmString* getCategoryTitle(CmString* category) = 0;
    virtual CmContainer* getCategories() = 0;
    virtual CmContainer* getActions(CmString* category) = 0;
    virtual CmContainer* findActions(CmString* search, std::int64_t unused) = 0;

protected:
    ~IActionManager() = default;
};

class IDevice2;

// The host's devices.
class IDeviceList : public FUnknown {
public:
    static constexpr FUID iid { 0x7F60CB8A, 0xB7784BB5, 0x9465FBB7, 0xF9CCC827 };
    static constexpr const char* kInterfaceName = "IDeviceList";

    virtual std::int32_t getDeviceCount() = 0;
    // Devices with one reference for the caller; null for none.
    virtual IDevice2* getDevice(std::int32_t index) = 0;
    virtual std::int32_t getNumberFor(CmString* name) = 0;
    virtual IDevice2* getDeviceFor(CmString* name, std::int32_t index) = 0;

protected:
    ~IDeviceList() = default;
};

// One host device, its values, children and meters. Texts, containers and interfaces carry one
// reference for the caller.
class IDevice2 : public FUnknown {
public:
    static constexpr FUID iid { 0x6A55D22C, 0xAF994846, 0xA5055148, 0x28B17F11 };
    static constexpr const char* kInterfaceName = "IDevice2";

    virtual CmString* getName() = 0;
    virtual CmString* getTitle() = 0;
    virtual std::int32_t getNumber() = 0;
    virtual std::int32_t getNumberAt(std::int32_t index) = 0;
    virtual CmString* getTextAt(std::int32_t index) = 0;
    virtual IValue2* getValue(CmString* name) = 0;
    virtual IValue2* getValueAt(std::int32_t index) = 0;
    virtual std::int32_t getChildCount() = 0;
    virtual IDevice2* getChild(std::int32_t index) = 0;
    virtual CmString* getPath() = 0;
    virtual CmString* getTextAtPair(std::int32_t first, std::int32_t second) = 0;
    virtual CmContainer* getChildren() = 0;
    virtual IDevice2* findChild(CmString* name) = 0;
    virtual CmContainer* getMeters() = 0;

protected:
    ~IDevice2() = default;
};

class IRemoteDependent;

// Lets a client follow host objects: its dependent hears their change messages.
class IRemoteUpdateHandler : public FUnknown {
public:
    static constexpr FUID iid { 0xDFEE97F4, 0x9593484B, 0x98199B32, 0x37848B55 };
    static constexpr const char* kInterfaceName = "IRemoteUpdateHandler";

    virtual void addDependent(FUnknown* object, IRemoteDependent* dependent) = 0;
    virtual void removeDependent(FUnknown* object, IRemoteDependent* dependent) = 0;
    // A new handler with one reference for the caller.
    virtual IRemoteValueUpdateHandler* createValueUpdateHandler() = 0;

protected:
    ~IRemoteUpdateHandler() = default;
};

// Implemented by clients: told of a followed object's change messages.
class IRemoteDependent : public FUnknown {
public:
    static constexpr FUID iid { 0x29334A76, 0xD75C4637, 0x95E6AA78, 0xA1229C33 };
    static constexpr const char* kInterfaceName = "IRemoteDependent";

    virtual void update(FUnknown* object, std::int32_t message) = 0;

protected:
    ~IRemoteDependent() = default;
};

} // namespace RemoteVUX

template <> struct Remote::InterfaceTable<RemoteVUX::IDuvEVI> {
    using I = RemoteVUX::IDuvEVI;
    using Methods = MethodList<RemoteMethod<&I::getName, 0>, RemoteMethod<&I::isLoginNeeded, 1>,
        RemoteMethod<&I::login, 2, MethodOptions { Reply::Wanted, I::kLoginNotReached, false }>,
        RemoteMethod<&I::getVersion, 3>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IValue2> {
    using I = RemoteVUX::IValue2;
    using Methods = MethodList<RemoteMethod<&I::getText, 0>, RemoteMethod<&I::setText, 1, kOneWay>,
        RemoteMethod<&I::getValue, 2>, RemoteMethod<&I::setValue, 3, kOneWay>, RemoteMethod<&I::getMin, 4>,
        RemoteMethod<&I::getMax, 5>, RemoteMethod<&I::getUnnamed6, 6>, RemoteMethod<&I::getTag, 7>,
        RemoteMethod<&I::setUnnamed8, 8, kOneWay>, RemoteMethod<&I::setEnabled, 9, kOneWay>,
        RemoteMethod<&I::isEnabled, 10>, RemoteMethod<&I::setEditing, 11, kOneWay>, RemoteMethod<&I::getUnnamed12, 12>,
        RemoteMethod<&I::setValueNotify, 13, kOneWay>, RemoteMethod<&I::setMin, 14, kOneWay>,
        RemoteMethod<&I::setMax, 15, kOneWay>, RemoteMethod<&I::getValueFloat, 16>,
        RemoteMethod<&I::setValueFloat, 17, kOneWay>, RemoteMethod<&I::getMinFloat, 18>,
        RemoteMethod<&I::getMaxFloat, 19>, RemoteMethod<&I::setMinFloat, 20, kOneWay>,
        RemoteMethod<&I::setMaxFloat, 21, kOneWay>, RemoteMethod<&I::getNormalized, 22>,
        RemoteMethod<&I::setNormalized, 23, kOneWay>, RemoteMethod<&I::resetToDefault, 24>,
        RemoteMethod<&I::setDefaultFloat, 25>, RemoteMethod<&I::getDefaultFloat, 26>,
        RemoteMethod<&I::getStateFlag, 27>, RemoteMethod<&I::setStateFlag, 28, kOneWay>,
        RemoteMethod<&I::setUpdateTarget, 29, kOneWay>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteValueUpdate> {
    using I = RemoteVUX::IRemoteValueUpdate;
    using Methods = MethodList<RemoteMethod<&I::valueChanged, 0, kOneWay>, RemoteMethod<&I::valueRemoved, 1, kOneWay>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IActionManager> {
    using I = RemoteVUX::IActionManager;
    using Methods = MethodList<RemoteMethod<&I::executeAction, 0, kOneWay>, RemoteMethod<&I::getTitles, 1>,
        RemoteMethod<&I::getCategoryTitle, 2>, RemoteMethod<&I::getCategories, 3>, RemoteMethod<&I::getActions, 4>,
        RemoteMethod<&I::findActions, 5>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IDeviceList> {
    using I = RemoteVUX::IDeviceList;
    using Methods = MethodList<RemoteMethod<&I::getDeviceCount, 0>, RemoteMethod<&I::getDevice, 1>,
        RemoteMethod<&I::getNumberFor, 2>, RemoteMethod<&I::getDeviceFor, 3>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IDevice2> {
    using I = RemoteVUX::IDevice2;
    using Methods = MethodList<RemoteMethod<&I::getName, 0>, RemoteMethod<&I::getTitle, 1>,
        RemoteMethod<&I::getNumber, 2>, RemoteMethod<&I::getNumberAt, 3>, RemoteMethod<&I::getTextAt, 4>,
        RemoteMethod<&I::getValue, 5>, RemoteMethod<&I::getValueAt, 6>, RemoteMethod<&I::getChildCount, 7>,
        RemoteMethod<&I::getChild, 8>, RemoteMethod<&I::getPath, 9>, RemoteMethod<&I::getTextAtPair, 10>,
        RemoteMethod<&I::getChildren, 11>, RemoteMethod<&I::findChild, 12>, RemoteMethod<&I::getMeters, 13>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteUpdateHandler> {
    using I = RemoteVUX::IRemoteUpdateHandler;
    using Methods = MethodList<RemoteMethod<&I::addDependent, 0, kOneWay>,
        RemoteMethod<&I::removeDependent, 1, kOneWay>, RemoteMethod<&I::createValueUpdateHandler, 2>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteDependent> {
    using I = RemoteVUX::IRemoteDependent;
    using Methods = MethodList<RemoteMethod<&I::update, 0, kOneWay>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IProjectNotification> {
    using I = RemoteVUX::IProjectNotification;
    using Methods
        = MethodList<RemoteMethod<&I::projectActivated, 0, kOneWay>, RemoteMethod<&I::projectDeactivated, 1, kOneWay>,
            RemoteMethod<&I::projectAdded, 2>, RemoteMethod<&I::projectRemoved, 3>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IProjectInformation> {
    using I = RemoteVUX::IProjectInformation;
    using Methods = MethodList<RemoteMethod<&I::getProjectCount, 0>, RemoteMethod<&I::getProject, 1>,
        RemoteMethod<&I::getActiveProject, 2>, RemoteMethod<&I::addNotification, 3, kOneWay>,
        RemoteMethod<&I::removeNotification, 4, kOneWay>>;
};

template <> struct Remote::InterfaceTable<RemoteVUX::IProject> {
    using I = RemoteVUX::IProject;
    using Methods = MethodList<RemoteMethod<&I::readDouble, 0>, RemoteMethod<&I::writeDouble, 1, kOneWay>,
        RemoteMethod<&I::trigger, 2, kOneWay>, RemoteMethod<&I::sendText, 3, kOneWay>, RemoteMethod<&I::readFloat, 4>,
        RemoteMethod<&I::readInteger, 5>, RemoteMethod<&I::getContext, 6>, RemoteMethod<&I::getTempoTrack, 7>,
        RemoteMethod<&I::getMarkerTrack, 8>, RemoteMethod<&I::convert, 9>>;
};

namespace RemoteVUX {

class IProjectNotificationStub : public Remote::InterfaceStubOf<IProjectNotification> {
public:
    void projectActivated(IProject* project) override { call<&IProjectNotification::projectActivated>(project); }
    void projectDeactivated(IProject* project) override { call<&IProjectNotification::projectDeactivated>(project); }
    void projectAdded(IProject* project) override { call<&IProjectNotification::projectAdded>(project); }
    void projectRemoved(IProject* project) override { call<&IProjectNotification::projectRemoved>(project); }
};

class IProjectInformationStub : public Remote::InterfaceStubOf<IProjectInformation> {
public:
    std::int64_t getProjectCount() override { return call<&IProjectInformation::getProjectCount>(); }
    IProject* getProject(std::int64_t index) override { return call<&IProjectInformation::getProject>(index); }
    IProject* getActiveProject() override { return call<&IProjectInformation::getActiveProject>(); }
    void addNotification(IProjectNotification* notification) override
    {
        call<&IProjectInformation::addNotification>(notification);
    }
    void removeNotification(IProjectNotification* notification) override
    {
        call<&IProjectInformation::removeNotification>(notification);
    }
};

class IProjectStub : public Remote::InterfaceStubOf<IProject> {
public:
    double readDouble() override { return call<&IProject::readDouble>(); }
    void writeDouble(double value) override { call<&IProject::writeDouble>(value); }
    void trigger() override { call<&IProject::trigger>(); }
    void sendText(CmString* text) override { call<&IProject::sendText>(text); }
    double readFloat() override { return call<&IProject::readFloat>(); }
    std::int64_t readInteger() override { return call<&IProject::readInteger>(); }
    IProjectContext* getContext(FUnknown* object) override { return call<&IProject::getContext>(object); }
    ITempoTrack* getTempoTrack() override { return call<&IProject::getTempoTrack>(); }
    IMarkerTrack* getMarkerTrack() override { return call<&IProject::getMarkerTrack>(); }
    double convert(double value) override { return call<&IProject::convert>(value); }
};

} // namespace RemoteVUX

namespace RemoteVUX {

class IActionManagerStub : public Remote::InterfaceStubOf<IActionManager> {
public:
    void executeAction(CmString* category, CmString* action) override
    {
        call<&IActionManager::executeAction>(category, action);
    }
    CmContainer* getTitles(CmString* category, CmString* action) override
    {
        return call<&IActionManager::getTitles>(category, action);
    }
    CmString* getCategoryTitle(CmString* category) override
    {
        return call<&IActionManager::getCategoryTitle>(category);
    }
    CmContainer* getCategories() override { return call<&IActionManager::getCategories>(); }
    CmContainer* getActions(CmString* category) override { return call<&IActionManager::getActions>(category); }
    CmContainer* findActions(CmString* search, std::int64_t unused) override
    {
        return call<&IActionManager::findActions>(search, unused);
    }
};

class IDeviceListStub : public Remote::InterfaceStubOf<IDeviceList> {
public:
    std::int32_t getDeviceCount() override { return call<&IDeviceList::getDeviceCount>(); }
    IDevice2* getDevice(std::int32_t index) override { return call<&IDeviceList::getDevice>(index); }
    std::int32_t getNumberFor(CmString* name) override { return call<&IDeviceList::getNumberFor>(name); }
    IDevice2* getDeviceFor(CmString* name, std::int32_t index) override
    {
        return call<&IDeviceList::getDeviceFor>(name, index);
    }
};

class IDevice2Stub : public Remote::InterfaceStubOf<IDevice2> {
public:
    CmString* getName() override { return call<&IDevice2::getName>(); }
    CmString* getTitle() override { return call<&IDevice2::getTitle>(); }
    std::int32_t getNumber() override { return call<&IDevice2::getNumber>(); }
    std::int32_t getNumberAt(std::int32_t index) override { return call<&IDevice2::getNumberAt>(index); }
    CmString* getTextAt(std::int32_t index) override { return call<&IDevice2::getTextAt>(index); }
    IValue2* getValue(CmString* name) override { return call<&IDevice2::getValue>(name); }
    IValue2* getValueAt(std::int32_t index) override { return call<&IDevice2::getValueAt>(index); }
    std::int32_t getChildCount() override { return call<&IDevice2::getChildCount>(); }
    IDevice2* getChild(std::int32_t index) override { return call<&IDevice2::getChild>(index); }
    CmString* getPath() override { return call<&IDevice2::getPath>(); }
    CmString* getTextAtPair(std::int32_t first, std::int32_t second) override
    {
        return call<&IDevice2::getTextAtPair>(first, second);
    }
    CmContainer* getChildren() override { return call<&IDevice2::getChildren>(); }
    IDevice2* findChild(CmString* name) override { return call<&IDevice2::findChild>(name); }
    CmContainer* getMeters() override { return call<&IDevice2::getMeters>(); }
};

class IRemoteUpdateHandlerStub : public Remote::InterfaceStubOf<IRemoteUpdateHandler> {
public:
    void addDependent(FUnknown* object, IRemoteDependent* dependent) override
    {
        call<&IRemoteUpdateHandler::addDependent>(object, dependent);
    }
    void removeDependent(FUnknown* object, IRemoteDependent* dependent) override
    {
        call<&IRemoteUpdateHandler::removeDependent>(object, dependent);
    }
    IRemoteValueUpdateHandler* createValueUpdateHandler() override
    {
        return call<&IRemoteUpdateHandler::createValueUpdateHandler>();
    }
};

class IRemoteDependentStub : public Remote::InterfaceStubOf<IRemoteDependent> {
public:
    void update(FUnknown* object, std::int32_t message) override { call<&IRemoteDependent::update>(object, message); }
};

class IDuvEVIStub : public Remote::InterfaceStubOf<IDuvEVI> {
public:
    CmString* getName() override { return call<&IDuvEVI::getName>(); }
    bool isLoginNeeded() override { return call<&IDuvEVI::isLoginNeeded>(); }
    std::int64_t login(CmString* credential) override { return call<&IDuvEVI::login>(credential); }
    CmString* getVersion() override { return call<&IDuvEVI::getVersion>(); }
};

class IValue2Stub : public Remote::InterfaceStubOf<IValue2> {
public:
    CmString* getText() override { return call<&IValue2::getText>(); }
    void setText(CmString* text, std::int64_t notify) override { call<&IValue2::setText>(text, notify); }
    std::int64_t getValue() override { return call<&IValue2::getValue>(); }
    void setValue(std::int64_t value) override { call<&IValue2::setValue>(value); }
    std::int64_t getMin() override { return call<&IValue2::getMin>(); }
    std::int64_t getMax() override { return call<&IValue2::getMax>(); }
    std::int64_t getUnnamed6() override { return call<&IValue2::getUnnamed6>(); }
    std::int64_t getTag() override { return call<&IValue2::getTag>(); }
    void setUnnamed8(bool state) override { call<&IValue2::setUnnamed8>(state); }
    void setEnabled(bool enabled) override { call<&IValue2::setEnabled>(enabled); }
    bool isEnabled() override { return call<&IValue2::isEnabled>(); }
    void setEditing(bool begin) override { call<&IValue2::setEditing>(begin); }
    bool getUnnamed12() override { return call<&IValue2::getUnnamed12>(); }
    void setValueNotify(std::int64_t value, std::int64_t notify) override
    {
        call<&IValue2::setValueNotify>(value, notify);
    }
    void setMin(std::int64_t minimum) override { call<&IValue2::setMin>(minimum); }
    void setMax(std::int64_t maximum) override { call<&IValue2::setMax>(maximum); }
    double getValueFloat() override { return call<&IValue2::getValueFloat>(); }
    void setValueFloat(double value, std::int64_t notify) override { call<&IValue2::setValueFloat>(value, notify); }
    double getMinFloat() override { return call<&IValue2::getMinFloat>(); }
    double getMaxFloat() override { return call<&IValue2::getMaxFloat>(); }
    void setMinFloat(double minimum) override { call<&IValue2::setMinFloat>(minimum); }
    void setMaxFloat(double maximum) override { call<&IValue2::setMaxFloat>(maximum); }
    double getNormalized() override { return call<&IValue2::getNormalized>(); }
    void setNormalized(double value, std::int64_t notify) override { call<&IValue2::setNormalized>(value, notify); }
    bool resetToDefault() override { return call<&IValue2::resetToDefault>(); }
    bool setDefaultFloat(double value) override { return call<&IValue2::setDefaultFloat>(value); }
    double getDefaultFloat() override { return call<&IValue2::getDefaultFloat>(); }
    bool getStateFlag(std::int64_t kind) override { return call<&IValue2::getStateFlag>(kind); }
    void setStateFlag(std::int64_t kind, std::int64_t on) override { call<&IValue2::setStateFlag>(kind, on); }
    void setUpdateTarget(FUnknown* target) override { call<&IValue2::setUpdateTarget>(target); }
};

class IRemoteValueUpdateStub : public Remote::InterfaceStubOf<IRemoteValueUpdate> {
public:
    void valueChanged(
        FUnknown* value, double normalized, CmString* text, std::int64_t enabled, std::int64_t unnamed12) override
    {
        call<&IRemoteValueUpdate::valueChanged>(value, normalized, text, enabled, unnamed12);
    }
    void valueRemoved(FUnknown* value) override { call<&IRemoteValueUpdate::valueRemoved>(value); }
};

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
