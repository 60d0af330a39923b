#pragma once
// The page's C library has no eventfd. The server's socket loop, the only user, never runs in a
// page (its server answers in process); this keeps the file building and fails if ever called.
#include <errno.h>

#define EFD_NONBLOCK 04000
#define EFD_CLOEXEC 02000000

static inline int eventfd(unsigned int initval, int flags) {
  (void)initval;
  (void)flags;
  errno = ENOSYS;
  return -1;
}
