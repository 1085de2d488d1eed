/*
 * Stands in for four pthread lock functions, counting each call before handing it to glibc. The
 * tally is per thread and rises while a LockCounter is alive there; each counter subtracts the
 * tally it started from, so scopes can nest.
 */
#include "LockCounter.h"

#include <pthread.h>

// glibc's own entry points (exported only under their versioned names), called by the interposed functions.
extern "C"
{
    int realMutexLock (pthread_mutex_t*);
    int realMutexTrylock (pthread_mutex_t*);
    int realRwlockRdlock (pthread_rwlock_t*);
    int realRwlockWrlock (pthread_rwlock_t*);
}

// Binds the local name to glibc's versioned symbol. Calling pthread_mutex_lock by its plain name
// would land in the function below and recurse without end.
__asm__ (".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__ (".symver realRwlockRdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver realRwlockWrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

namespace
{
    thread_local std::size_t locksOnThisThread = 0;
    thread_local int countingScopes = 0;

    // Runs inside each lock call, so it must not take a lock itself.
    void count() noexcept
    {
        if (countingScopes > 0)
            ++locksOnThisThread;
    }
}

LockCounter::LockCounter() noexcept
    : startCount (locksOnThisThread)
{
    ++countingScopes;
}

LockCounter::~LockCounter()
{
    --countingScopes;
}

std::size_t LockCounter::getCount() const noexcept
{
    return locksOnThisThread - startCount;
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) { count(); return realMutexLock (mutex); }
    // Counted before the result is known, so a failed attempt counts too.
    int pthread_mutex_trylock (pthread_mutex_t* mutex) { count(); return realMutexTrylock (mutex); }
    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) { count(); return realRwlockRdlock (lock); }
    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) { count(); return realRwlockWrlock (lock); }
}
