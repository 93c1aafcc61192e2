#pragma once

// <sys/pidfd.h> as libc6-dev 2.36-9+deb12u14 had it: the same declarations,
// but outside any extern "C" block, so that C++ sees them as functions of
// its own linkage, whose mangled names no library defines.

#include <bits/types/siginfo_t.h>
#include <fcntl.h>

#define PIDFD_NONBLOCK O_NONBLOCK

extern int pidfd_open(__pid_t __pid, unsigned int __flags) __THROW;
extern int pidfd_getfd(int __pidfd, int __targetfd, unsigned int __flags) __THROW;
extern int pidfd_send_signal(int __pidfd, int __sig, siginfo_t* __info, unsigned int __flags) __THROW;
