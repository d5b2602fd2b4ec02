#pragma once

#include "core/base/FObject.h"
#include "remote/detail/WireValue.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/stubs/InterfaceStub.h"
#include "remote/stubs/StubFactory.h"

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

// The table form of a remote interface. An interface I is an FUnknown interface with
//     static constexpr FUID iid;  static constexpr const char* kInterfaceName;
// and pure virtual methods; its table lists each method once with its index (the dispatch ID),
// whether the caller waits for a reply, the proxy's failure value and whether object arguments
// are required:
//     template <> struct Remote::InterfaceTable<IRemoteFactory> {
//         using Methods = MethodList<RemoteMethod<&IRemoteFactory::getClasses, 0>, ...>;
//     };
// An object or interface result of a method carries one reference for the caller: on the server
// side the dispatcher's return value takes it over, on the client side the proxy hands the caller
// a reference of its own to what came back.
//
// From the table come the client proxy's calls (InterfaceStubOf<I>::call), the server dispatcher
// (SkeletonOf<I>::dispatch) and the conversion of every argument and result (WireValue.h). The
// proxy class itself overrides each method with one line:
//     CmContainer* getClasses() override { return call<&IRemoteFactory::getClasses>(); }
namespace Remote {

enum class Reply { Wanted, OneWay };

struct MethodOptions {
    Reply reply = Reply::Wanted;
    // What the proxy answers when the call does not give 0 (numbers and result codes; object
    // and interface results answer null).
    std::int64_t failure = 0;
    // A library-object argument of another class (or none) makes the dispatcher answer 2.
    bool requireObjects = false;
};

inline constexpr MethodOptions kOneWay { Reply::OneWay, 0, false };
inline constexpr MethodOptions kRequireObjects { Reply::Wanted, 0, true };

template <auto Method, std::int32_t Index, MethodOptions Options = MethodOptions {}> struct RemoteMethod {
    static constexpr auto method = Method;
    static constexpr std::int32_t index = Index;
    static constexpr MethodOptions options = Options;
};

template <typename... Methods> struct MethodList { };

// Specialised once per interface, beside the interface.
template <typename Interface> struct InterfaceTable {
    using Methods = MethodList<>;
};

namespace detail {

template <typename Signature> struct MemberTraits;
template <typename R, typename I, typename... P> struct MemberTraits<R (I::*)(P...)> {
    using Result = R;
    using Interface = I;
    using Parameters = std::tuple<P...>;
};

// The table entry of a member function.
template <auto Method, typename List> struct FindEntry;
template <auto Method, typename First, typename... Rest> struct FindEntry<Method, MethodList<First, Rest...>> {
    // Template arguments name the same member exactly when they are the same argument.
    template <auto> struct Tag { };
    using Type = std::conditional_t<std::is_same_v<Tag<First::method>, Tag<Method>>, First,
        typename FindEntry<Method, MethodList<Rest...>>::Type>;
};
template <auto Method> struct FindEntry<Method, MethodList<>> {
    using Type = void;
};

template <typename P> void addArgument(DispatchMessage& message, P value)
{
    if constexpr (OutNumber<P>) {
        using T = Pointee<P>;
        message.addArgument(numberValue<T>(value ? *value : T {}).take(), true);
    } else if constexpr (Number<P>) {
        message.addArgument(numberValue<P>(value).take(), false);
    } else {
        static_assert(LibraryObjectPointer<P> || InterfacePointer<P>, "a parameter kind the wire does not carry");
        auto variant = makeObject<CmVariant>();
        if constexpr (LibraryObjectPointer<P>)
            variant->setObject(static_cast<CmObject*>(const_cast<Pointee<P>*>(value)));
        else
            variant->setObject(value);
        message.addArgument(variant.take(), false);
    }
}

template <typename P> void copyBack(const DispatchMessage& message, std::int32_t index, P value)
{
    if constexpr (OutNumber<P>) {
        if (value)
            *value = numberOf<Pointee<P>>(message.getArgument(index));
    }
}

template <typename R> R failureValue(std::int64_t failure)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return static_cast<R>(failure);
}

// A proxy's result from the reply: numbers converted; objects and interfaces with one reference
// for the caller, null when the reply holds none of the asked class or interface.
template <typename R> R resultOf(const CmVariant* value)
{
    if (!value)
        return failureValue<R>(0);
    if constexpr (Number<R>) {
        return numberOf<R>(*value);
    } else if constexpr (LibraryObjectPointer<R>) {
        CmObject* object = value->getObjectOfClass(Pointee<R>::kClassName);
        if (!object)
            return nullptr;
        object->addRef();
        return static_cast<R>(object);
    } else {
        static_assert(InterfacePointer<R>, "a result kind the wire does not carry");
        return queryValue<Pointee<R>>(*value);
    }
}

template <typename Entry, typename Traits = MemberTraits<std::remove_cv_t<decltype(Entry::method)>>> struct ProxyCall;
template <typename Entry, typename R, typename I, typename... P> struct ProxyCall<Entry, MemberTraits<R (I::*)(P...)>> {
    static R run(InterfaceStub& stub, P... arguments)
    {
        constexpr bool kReply = Entry::options.reply == Reply::Wanted;
        auto message = makeObject<DispatchMessage>();
        message->setInterfaceID(I::iid);
        message->setDispatchID(Entry::index);
        (addArgument<P>(*message, arguments), ...);
        message->setFlags(kReply ? DispatchMessage::kReplyWanted : 0);
        const DispatchResult result = stub.invoke(*message);
        if (!kReply || result != kDispatchOk)
            return failureValue<R>(Entry::options.failure);
        copyAll(*message, std::index_sequence_for<P...> {}, arguments...);
        if constexpr (std::is_void_v<R>)
            return;
        else
            return resultOf<R>(message->peekReturnValue());
    }

    template <std::size_t... N>
    static void copyAll(const DispatchMessage& message, std::index_sequence<N...>, P... arguments)
    {
        (copyBack<P>(message, static_cast<std::int32_t>(N), arguments), ...);
    }
};

// One argument on the server side: read from the message, passed to the method, and for an out
// value written back afterwards.
template <typename P> struct ArgumentHolder {
    bool read(const CmVariant& value, bool required)
    {
        if constexpr (OutNumber<P>) {
            m_number = numberOf<Pointee<P>>(value);
        } else if constexpr (Number<P>) {
            m_value = numberOf<P>(value);
        } else if constexpr (LibraryObjectPointer<P>) {
            m_value = static_cast<P>(value.getObjectOfClass(Pointee<P>::kClassName));
            if (required && !m_value)
                return false;
        } else {
            static_assert(InterfacePointer<P>, "a parameter kind the wire does not carry");
            m_value = queryValue<Pointee<P>>(value);
            if (m_value)
                m_value->release(); // the argument keeps the object alive for the call
        }
        return true;
    }
    P pass()
    {
        if constexpr (OutNumber<P>)
            return &m_number;
        else
            return m_value;
    }
    void writeBack(CmVariant* value) const
    {
        if constexpr (OutNumber<P>) {
            if (value)
                value->assign(*numberValue<Pointee<P>>(m_number));
        }
    }

    std::conditional_t<OutNumber<P>, int, P> m_value {};
    std::conditional_t<OutNumber<P>, Pointee<P>, int> m_number {};
};

template <typename Entry, typename Traits = MemberTraits<std::remove_cv_t<decltype(Entry::method)>>>
struct DispatchCall;
template <typename Entry, typename R, typename I, typename... P>
struct DispatchCall<Entry, MemberTraits<R (I::*)(P...)>> {
    static DispatchResult run(I& target, DispatchMessage& message)
    {
        return runWith(target, message, std::index_sequence_for<P...> {});
    }

    template <std::size_t... N>
    static DispatchResult runWith(I& target, DispatchMessage& message, std::index_sequence<N...>)
    {
        if constexpr (sizeof...(P) > 0)
            if (message.countArguments() != static_cast<std::int32_t>(sizeof...(P)))
                return kDispatchWrongArguments;
        std::tuple<ArgumentHolder<P>...> holders;
        const bool complete = (std::get<N>(holders).read(
                                   message.getArgument(static_cast<std::int32_t>(N)), Entry::options.requireObjects)
            && ... && true);
        if (!complete)
            return kDispatchWrongArguments;
        if constexpr (std::is_void_v<R>) {
            (target.*Entry::method)(std::get<N>(holders).pass()...);
        } else {
            R result = (target.*Entry::method)(std::get<N>(holders).pass()...);
            auto value = makeObject<CmVariant>();
            if constexpr (Number<R>)
                value->assign(*numberValue<R>(result));
            else if constexpr (LibraryObjectPointer<R>)
                storeOwnedUnknown(*value, static_cast<CmObject*>(result));
            else
                storeOwnedUnknown(*value, result);
            message.setReturnValue(value.take(), true);
        }
        (std::get<N>(holders).writeBack(message.getArgumentForUpdate(static_cast<std::int32_t>(N))), ...);
        return kDispatchOk;
    }
};

template <typename I, typename... Entries>
DispatchResult dispatchAmong(I& target, DispatchMessage& message, MethodList<Entries...>)
{
    DispatchResult result = kDispatchNotHandled;
    const std::int32_t dispatchID = message.getDispatchID();
    static_cast<void>(
        ((Entries::index == dispatchID ? (result = DispatchCall<Entries>::run(target, message), true) : false) || ...
            || false)); // the first entry of the index answers
    return result;
}

} // namespace detail

// The client proxy of interface I: answers I's ID with its I part and turns each method into a
// message through call<&I::method>(arguments...).
template <typename I> class InterfaceStubOf : public InterfaceStub, public I {
public:
    using RemoteInterface = I;
    DECLARE_FOBJECT_REFCOUNT(InterfaceStub)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<I>(this, iid, object))
            return kResultOk;
        return InterfaceStub::queryInterface(iid, object);
    }
    [[nodiscard]] const FUID& getInterfaceID() const override { return I::iid; }
    [[nodiscard]] FUnknown* getInterface() override { return static_cast<I*>(this); }

protected:
    template <auto Method, typename... Arguments> auto call(Arguments&&... arguments)
    {
        using Entry = typename detail::FindEntry<Method, typename InterfaceTable<I>::Methods>::Type;
        static_assert(!std::is_void_v<Entry>, "the method is missing from the interface's table");
        return detail::ProxyCall<Entry>::run(*this, std::forward<Arguments>(arguments)...);
    }
};

// Empty base of every server dispatcher.
class Skeleton {
protected:
    ~Skeleton() = default;
};

// The server dispatcher of interface I: runs a message for I on the object's I part. Unknown
// indices answer 3, a wrong argument count or a required object of another class 2.
template <typename I> class SkeletonOf : public Skeleton, public I {
protected:
    ~SkeletonOf() = default;
    DispatchResult dispatch(DispatchMessage& message)
    {
        return detail::dispatchAmong<I>(static_cast<I&>(*this), message, typename InterfaceTable<I>::Methods {});
    }
};

// Enters the proxy class Stub of interface I in the registry, under I's name.
template <typename Stub> void enterStubClass(StubFactory::StubClassList& list)
{
    using I = typename Stub::RemoteInterface;
    StubFactory::addStubClass(
        list, I::iid, [] { return static_cast<InterfaceStub*>(new Stub); }, I::kInterfaceName);
}

} // namespace Remote
