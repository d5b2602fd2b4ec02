#pragma once

#include <cstddef>
#include <pthread.h>

namespace TestSupport {

// Makes every new thread's default stack absurdly large, so that creating one fails.
class ImpossibleStackScope {
public:
    ImpossibleStackScope()
    {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t(1) << 46);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ImpossibleStackScope()
    {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }

private:
    pthread_attr_t m_saved;
};

} // namespace TestSupport
