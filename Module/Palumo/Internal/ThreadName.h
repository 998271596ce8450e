#pragma once
// Names the calling thread ("PalumoSync", at most 15 characters), so that a
// debugger, `top -H` and the module's tests can tell the module's threads.
#include <pthread.h>

inline void NameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}
