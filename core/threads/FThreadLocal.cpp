/*
 * Wraps a pthread key whose destructor releases the object a thread still holds when it ends.
 */
#include "core/threads/FThreadLocal.h"

#include "core/base/FObject.h"

namespace {

void releaseThreadValue(void* value)
{
    static_cast<FObject*>(value)->release();
}

} // namespace

std::unique_ptr<FThreadLocal> FThreadLocal::create()
{
    pthread_key_t key;
    if (pthread_key_create(&key, releaseThreadValue) != 0)
        return nullptr;
    return std::unique_ptr<FThreadLocal>(new FThreadLocal(key));
}

FThreadLocal::FThreadLocal(pthread_key_t key)
    : m_key(key)
{ }

FThreadLocal::~FThreadLocal()
{
    pthread_key_delete(m_key);
}

bool FThreadLocal::setObject(FObject* object)
{
    FObject* old = get();
    // Storing comes first, so a refusal leaves both reference counts untouched.
    if (pthread_setspecific(m_key, object) != 0)
        return false;
    // Added before the old one is released, so that setting the same object again cannot drop its
    // last reference.
    if (object)
        object->addRef();
    if (old)
        old->release();
    return true;
}

FObject* FThreadLocal::get() const
{
    return static_cast<FObject*>(pthread_getspecific(m_key));
}
