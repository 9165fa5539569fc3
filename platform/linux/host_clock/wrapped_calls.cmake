# The C library's calls that host_clock.cpp wraps, as the linker's
# options: the Linux host's programs and the bare PC's images link the
# same wraps.
set(wrappedClockCalls clock_gettime gettimeofday time nanosleep clock_nanosleep usleep sleep
    pthread_cond_timedwait pthread_cond_clockwait pthread_mutex_timedlock pthread_mutex_clocklock
    pthread_rwlock_timedrdlock pthread_rwlock_timedwrlock pthread_rwlock_clockrdlock pthread_rwlock_clockwrlock
    sem_timedwait sem_clockwait syscall)
list(TRANSFORM wrappedClockCalls PREPEND -Wl,--wrap=)
