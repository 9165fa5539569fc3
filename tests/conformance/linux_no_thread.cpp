#include <pthread.h>

#include <cerrno>

// Linked with -Wl,--wrap=pthread_create into a second Linux reference in
// which no thread can start, as when the kernel's clone fails with EAGAIN
// (the bare PC's answer): a test that needs a second thread must fail on
// the bare PC exactly as it fails here.
extern "C" int __wrap_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}
