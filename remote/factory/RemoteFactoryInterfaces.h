#pragma once

#include "core/base/FUnknown.h"
#include "objects/CmContainer.h"
#include "objects/CmUID.h"
#include "remote/factory/SystemInfo.h"
#include "remote/objects/Collection.h"
#include "remote/stubs/RemoteInterface.h"

#include <cstdint>

namespace Remote {

// The root interface of every node: the classes it can create, creating one, releasing one.
class IRemoteFactory : public FUnknown {
public:
    static constexpr FUID iid { 0xFA36374D, 0x30D84D04, 0x8E455B89, 0x2F1D3905 };
    static constexpr const char* kInterfaceName = "IRemoteFactory";

    // A new list of the class IDs, in class order; the caller owns it.
    virtual CmContainer* getClasses() = 0;
    // A new instance of the class (published), one reference for the caller; null for an unknown
    // class.
    virtual FUnknown* createInstance(CmUID* classID) = 0;
    // Withdraws an instance the caller no longer needs. One-way.
    virtual void releaseInstance(FUnknown* object) = 0;

protected:
    ~IRemoteFactory() = default;
};

template <> struct InterfaceTable<IRemoteFactory> {
    using Methods = MethodList<RemoteMethod<&IRemoteFactory::getClasses, 0>,
        RemoteMethod<&IRemoteFactory::createInstance, 1, kRequireObjects>,
        RemoteMethod<&IRemoteFactory::releaseInstance, 2, kOneWay>>;
};

// A node's machine facts.
class IRemoteSystemInfo : public FUnknown {
public:
    static constexpr FUID iid { 0xE2E9C1A3, 0xC4324090, 0xA488DC28, 0x08B18631 };
    static constexpr const char* kInterfaceName = "IRemoteSystemInfo";

    // A new record filled from the machine; the caller owns it.
    virtual SystemInfo* getSystemInfo() = 0;

protected:
    ~IRemoteSystemInfo() = default;
};

template <> struct InterfaceTable<IRemoteSystemInfo> {
    using Methods = MethodList<RemoteMethod<&IRemoteSystemInfo::getSystemInfo, 0>>;
};

// Served by other nodes' test objects: passing objects and collections across.
class ITestMe : public FUnknown {
public:
    static constexpr FUID iid { 0xF04B93F0, 0x43F845F9, 0xA8E320B3, 0x7266E8D6 };
    static constexpr const char* kInterfaceName = "ITestMe";

    // One-way.
    virtual void passObject(FUnknown* object) = 0;
    // A collection back; the caller owns it.
    virtual Collection* passCollection(Collection* collection) = 0;

protected:
    ~ITestMe() = default;
};

template <> struct InterfaceTable<ITestMe> {
    using Methods = MethodList<RemoteMethod<&ITestMe::passObject, 0, kOneWay>,
        RemoteMethod<&ITestMe::passCollection, 1, kRequireObjects>>;
};

// Served by other nodes' objects that take a TCP stream pair.
class IStreamClient : public FUnknown {
public:
    static constexpr FUID iid { 0xD6126088, 0xAD52422D, 0x86487B30, 0xE7BCDBE9 };
    static constexpr const char* kInterfaceName = "IStreamClient";
    // What the proxy answers when the call does not arrive.
    static constexpr std::int32_t kNotReached = 4;

    // Result codes.
    virtual std::int32_t open(ConnectionDescription* description) = 0;
    virtual std::int32_t close() = 0;

protected:
    ~IStreamClient() = default;
};

template <> struct InterfaceTable<IStreamClient> {
    using Methods = MethodList<
        RemoteMethod<&IStreamClient::open, 0, MethodOptions { Reply::Wanted, IStreamClient::kNotReached, true }>,
        RemoteMethod<&IStreamClient::close, 1, MethodOptions { Reply::Wanted, IStreamClient::kNotReached, false }>>;
};

// The client proxies.
class IRemoteFactoryStub : public InterfaceStubOf<IRemoteFactory> {
public:
    CmContainer* getClasses() override { return call<&IRemoteFactory::getClasses>(); }
    FUnknown* createInstance(CmUID* classID) override { return call<&IRemoteFactory::createInstance>(classID); }
    void releaseInstance(FUnknown* object) override { call<&IRemoteFactory::releaseInstance>(object); }
};

class IRemoteSystemInfoStub : public InterfaceStubOf<IRemoteSystemInfo> {
public:
    SystemInfo* getSystemInfo() override { return call<&IRemoteSystemInfo::getSystemInfo>(); }
};

class ITestMeStub : public InterfaceStubOf<ITestMe> {
public:
    void passObject(FUnknown* object) override { call<&ITestMe::passObject>(object); }
    Collection* passCollection(Collection* collection) override { return call<&ITestMe::passCollection>(collection); }
};

class IStreamClientStub : public InterfaceStubOf<IStreamClient> {
public:
    std::int32_t open(ConnectionDescription* description) override { return call<&IStreamClient::open>(description); }
    std::int32_t close() override { return call<&IStreamClient::close>(); }
};

// The registry groups of these interfaces.
void enterRemoteFactoryStubs(StubFactory::StubClassList& list);
void enterStreamClientStubs(StubFactory::StubClassList& list);

} // namespace Remote
