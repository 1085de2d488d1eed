#pragma once

#include <cstddef>

/** Counts mutex locks (blocking or not) taken by the current thread while a scope is alive. The test binary
    interposes pthread's lock functions to feed it, so every lock counts: the bank's, the parameter tree's, the
    framework's own. */
class LockCounter
{
public:
    LockCounter() noexcept;
    ~LockCounter();

    std::size_t getCount() const noexcept;

    LockCounter (const LockCounter&) = delete;
    LockCounter& operator= (const LockCounter&) = delete;

private:
    std::size_t startCount;
};
