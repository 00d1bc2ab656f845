// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Files of any size, on 32-bit machines too: the system's calls with 64-bit offsets (open, fstat, read
// and ftruncate of a file past 2 GiB would otherwise fail with EOVERFLOW). Before any header.
#define _FILE_OFFSET_BITS 64

#include "platform/posix/posix_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/limits.h"
#include "platform/platform.h"

namespace kond::platform {
namespace {

static_assert(sizeof(off_t) == 8, "the POSIX layer is built with 64-bit file offsets");

int savedArgc;
char** savedArgv;

// POSIX has no "open without sharing". The run remembers the identity (device and inode) of every file
// it holds open for reading, and Create refuses a name that reaches one of them by any alias: the same
// name, ./x, a hard link, a symbolic link, or another spelling on a case-insensitive file system.
struct HeldFile {
  int fd;
  dev_t device;
  ino_t inode;
};
constexpr int MaxHeld = 8;
HeldFile held[MaxHeld];
int heldCount;

// What the last file opened or created is, from the look that opening took at it, so that the streams'
// question whether it is a character device costs no second call; forgotten when it is closed.
struct KnownFile {
  int fd;
  bool characterDevice;
};
KnownFile known = {-1, false};

void Remember(int fd, const struct stat& st) { known = KnownFile{fd, S_ISCHR(st.st_mode)}; }


// Names reach the system with a NUL at their end; a name that holds a NUL itself names no file.
bool CopyName(const char* name, Counter length, char* out, int capacity) {
  if (length < 0 || length >= capacity) return false;
  for (Counter i = 0; i < length; ++i) {
    if (name[i] == '\0') return false;
    out[i] = name[i];
  }
  out[length] = '\0';
  return true;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What the open descriptor is; on failure the descriptor is closed and the failure number returned.
uint16_t Identify(int fd, struct stat* st) {
  if (::fstat(fd, st) == 0) return 0;
  int error = errno;
  ::close(fd);
  return MapSystemError(error);
}

bool IsHeld(const struct stat& st) {
  for (int i = 0; i < heldCount; ++i) {
    if (held[i].device == st.st_dev && held[i].inode == st.st_ino) return true;
  }
  return false;
}

}  // namespace

// errno -> failure number:
//   ENOENT                                  2  file not found
//   ENOTDIR                                 3  path not found
//   EMFILE, ENFILE                          4  too many open files
//   EACCES, EPERM, EROFS, EISDIR, ETXTBSY   5  access denied
//   EBADF                                   6  invalid handle
//   EIO                                   162  general failure (its own number 5 means access denied)
//   ENXIO                                 151  unknown unit    (its own number 6 means invalid handle)
//   ESRCH, EINTR (3, 4; not met on files) 162  general failure
//   ENETUNREACH, ECONNABORTED, ECONNRESET,
//   ENOBUFS (101, 103, 104, 105)          162  general failure (those numbers are the streams' own)
//   anything else                            its own errno value
uint16_t MapSystemError(int32_t error) {
  switch (error) {
    case ENOENT: return FailureFileNotFound;
    case ENOTDIR: return FailurePathNotFound;
    case EMFILE:
    case ENFILE: return FailureTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return FailureAccessDenied;
    case EBADF: return FailureInvalidHandle;
    case ENXIO: return FailureDeviceUnknownUnit;
    case EIO:
    case ESRCH:
    case EINTR:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOBUFS: return FailureDeviceLast;
    default: break;
  }
  if (error <= 0 || error > 0xFFFF) return FailureDeviceLast;
  if (error >= FailureDeviceFirst && error <= FailureDeviceLast) return FailureDeviceLast;
  return static_cast<uint16_t>(error);
}

uint16_t OpenRead(const char* name, Counter length, Handle* handle) {
  char path[256];
  if (!CopyName(name, length, path, sizeof path)) return FailureFileNotFound;
  if (heldCount == MaxHeld) return FailureTooManyOpenFiles;
  int fd = OpenRetrying(path, O_RDONLY, 0);
  if (fd < 0) return MapSystemError(errno);
  struct stat st;
  if (uint16_t failure = Identify(fd, &st)) return failure;
  if (S_ISDIR(st.st_mode)) {  // Linux would open a directory for reading
    ::close(fd);
    return FailureAccessDenied;
  }
  held[heldCount++] = HeldFile{fd, st.st_dev, st.st_ino};
  Remember(fd, st);
  *handle = static_cast<Handle>(fd);
  return 0;
}

uint16_t Create(const char* name, Counter length, Handle* handle) {
  char path[256];
  if (!CopyName(name, length, path, sizeof path)) return FailureFileNotFound;
  // Open without truncating, make sure it is not the file being read, and only then empty it.
  int fd = OpenRetrying(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return MapSystemError(errno);
  struct stat st;
  if (uint16_t failure = Identify(fd, &st)) return failure;
  if (S_ISDIR(st.st_mode) || IsHeld(st)) {
    ::close(fd);
    return FailureAccessDenied;
  }
  // A file that is empty already, such as the one just made, is not emptied again: on some file systems
  // (ext4) emptying a file makes its closing wait for the data written since.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    int result;
    do {
      result = ::ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      int error = errno;
      ::close(fd);
      return MapSystemError(error);
    }
  }
  Remember(fd, st);
  *handle = static_cast<Handle>(fd);
  return 0;
}

uint16_t Read(Handle handle, uint8_t* buffer, Counter size, Counter* got) {
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle), buffer, static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *got = 0;
    return MapSystemError(errno);
  }
  *got = static_cast<Counter>(n);
  return 0;
}

uint16_t Write(Handle handle, const uint8_t* buffer, Counter size, Counter* written) {
  Counter done = 0;
  while (done < size) {  // a short write is continued
    ssize_t n = ::write(static_cast<int>(handle), buffer + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *written = done;
      return MapSystemError(errno);
    }
    if (n == 0) break;
    done = static_cast<Counter>(done + n);
  }
  *written = done;
  return 0;
}

uint16_t Close(Handle handle) {
  int fd = static_cast<int>(handle);
  if (known.fd == fd) known.fd = -1;
  for (int i = 0; i < heldCount; ++i) {
    if (held[i].fd == fd) {
      held[i] = held[--heldCount];
      break;
    }
  }
  // Not retried on EINTR: the descriptor is released either way.
  if (::close(fd) != 0 && errno != EINTR) return MapSystemError(errno);
  return 0;
}

bool IsCharacterDevice(Handle handle) {
  if (known.fd >= 0 && static_cast<Handle>(known.fd) == handle) return known.characterDevice;
  struct stat st;
  return ::fstat(static_cast<int>(handle), &st) == 0 && S_ISCHR(st.st_mode);
}

Handle StandardInputHandle() { return STDIN_FILENO; }
Handle StandardOutputHandle() { return STDOUT_FILENO; }

void ConsoleChar(char c) {
  Counter written;
  Write(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(&c), 1, &written);
}

void Exit(int status) { ::_exit(status); }

CommandLine GetCommandLine() {
  CommandLine line{};
  line.kind = CommandLine::Split;
  line.argc = savedArgc;
  line.argv = savedArgv;
  return line;
}

namespace posix {

bool StartProcess(int argc, char** argv) {
  // A closed standard stream stays a refused one: no file the run opens may take its number.
  if (!GuardStandardDescriptors()) return false;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  SetArguments(argc, argv);
  return true;
}

void SetArguments(int argc, char** argv) {
  savedArgc = argc;
  savedArgv = argv;
}

bool GuardStandardDescriptors() {
  for (int target = 0; target <= 2; ++target) {
    if (::fcntl(target, F_GETFD) != -1 || errno != EBADF) continue;
    int ends[2];
    if (::pipe(ends) != 0) return false;
    // The lowest free numbers are taken, so the pipe may have landed on this target or the next one.
    int keep = target == 0 ? ends[1] : ends[0];
    int other = target == 0 ? ends[0] : ends[1];
    if (keep != target) {
      if (::dup2(keep, target) != target) return false;
      ::close(keep);
    }
    if (other != target) ::close(other);
  }
  return true;
}

}  // namespace posix
}  // namespace kond::platform
