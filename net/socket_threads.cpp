// Threads and the mutex of the socket layer.
#include <system_error>
#include <thread>

#include "net/socket_layer.h"

namespace corvane::nl {

// One switch set per process, made on first use. ThreadCreate reads noThreads on every call, so a
// test may flip it at any time.
LayerFaults& Faults() {
    static LayerFaults faults;
    return faults;
}

bool MutexInit(Mutex& mutex) {
    // A record that already holds a mutex is refused and keeps the one it has.
    if (mutex.impl) return false;
    mutex.impl = new std::mutex;
    return true;
}

bool MutexLock(Mutex& mutex) {
    if (!mutex.impl) return false;
    mutex.impl->lock();
    return true;
}

bool MutexUnlock(Mutex& mutex) {
    if (!mutex.impl) return false;
    mutex.impl->unlock();
    return true;
}

bool MutexDestroy(Mutex& mutex) {
    if (!mutex.impl) return false;
    delete mutex.impl;
    // Nulled, so later Lock and Unlock fail and MutexInit may run on the record again.
    mutex.impl = nullptr;
    return true;
}

bool ThreadCreate(void (*function)(void*), void* argument) {
    if (Faults().noThreads || !function) return false;
    try {
        // The std::thread constructor throws std::system_error when the system cannot start a
        // thread. Detaching lets the temporary die while the thread runs on.
        std::thread(function, argument).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace corvane::nl
