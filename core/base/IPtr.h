#pragma once

#include "core/base/FUnknown.h"

#include <cstddef>
#include <utility>

// Holds one reference to an FUnknown-derived object (or nothing).
//
// Construction and assignment from a raw pointer add a reference: the caller keeps its own. A new
// object's first reference, or a reference handed out by a query, is taken over with adopt(),
// never with an extra addRef. Used by one thread at a time, like any value.
template <typename T> class IPtr {
public:
    IPtr() = default;
    IPtr(std::nullptr_t) { }
    IPtr(T* object)
        : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }
    IPtr(const IPtr& other)
        : IPtr(other.m_object)
    { }
    template <typename U>
    IPtr(const IPtr<U>& other)
        : IPtr(other.get())
    { }
    IPtr(IPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    { }
    template <typename U>
    IPtr(IPtr<U>&& other) noexcept
        : m_object(other.take())
    { }
    ~IPtr()
    {
        if (m_object)
            m_object->release();
    }

    // Assigning the held pointer again changes nothing.
    IPtr& operator=(T* object)
    {
        if (object != m_object) {
            if (object)
                object->addRef();
            T* old = std::exchange(m_object, object);
            if (old)
                old->release();
        }
        return *this;
    }
    IPtr& operator=(const IPtr& other) { return *this = other.m_object; }
    template <typename U> IPtr& operator=(const IPtr<U>& other) { return *this = other.get(); }
    template <typename U> IPtr& operator=(IPtr<U>&& other) noexcept
    {
        T* old = std::exchange(m_object, other.take());
        if (old)
            old->release();
        return *this;
    }
    IPtr& operator=(IPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                old->release();
        }
        return *this;
    }

    // Takes over a reference the caller owns (a new object's first one, or one added by a query).
    [[nodiscard]] static IPtr adopt(T* object)
    {
        IPtr held;
        held.m_object = object;
        return held;
    }

    // Hands the held reference to the caller, who must release it; the IPtr is left empty.
    [[nodiscard]] T* take() { return std::exchange(m_object, nullptr); }

    [[nodiscard]] T* get() const { return m_object; }
    operator T*() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    T* m_object = nullptr;
};

// Takes over the caller's reference to the object: IPtr<T>::adopt.
template <typename T> [[nodiscard]] IPtr<T> adopt(T* object)
{
    return IPtr<T>::adopt(object);
}

// Creates a T and takes over its first reference: `auto stream = makeObject<FMemoryStream>();`.
// Prefer it to `IPtr<T> p = new T`, which adds a second reference and leaks the first.
template <typename T, typename... Args> [[nodiscard]] IPtr<T> makeObject(Args&&... args)
{
    return IPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Asks the object for Interface: the interface with the query's reference adopted, or empty when
// the object is null or does not answer.
template <typename Interface> [[nodiscard]] IPtr<Interface> queryAs(FUnknown* object)
{
    void* answered = nullptr;
    if (!object || object->queryInterface(Interface::iid, &answered) != kResultOk)
        return {};
    return adopt(static_cast<Interface*>(answered));
}
