// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace kond::platform {
namespace {

// Runs the POSIX platform functions against the real file system, giving each fixture test its own
// temporary directory as working directory so that it can use bare relative names. Contents are
// prepared and checked through the standard library's file streams, independently of Read and
// Write. The platform layer keeps its held and known files for the whole process, so a handle left
// open would carry over into later tests. The descriptor test closes standard streams and
// therefore works in forked children.
class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array; afterwards it holds
    // the real path.
    char pattern[] = "/tmp/kond-posix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the directory first, so that neither this process nor the shell started below stands
    // in the one being removed.
    ASSERT_EQ(chdir("/"), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void Put(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // Put returns.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    // A file that cannot be opened also gives an empty string.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static uint16_t OpenName(const std::string& name, Handle* h) {
    return OpenRead(name.data(), static_cast<Counter>(name.size()), h);
  }
  static uint16_t CreateName(const std::string& name, Handle* h) {
    return Create(name.data(), static_cast<Counter>(name.size()), h);
  }
  std::string dir_;
};

TEST_F(PosixPlatformTest, OutputNeverReachesTheFileHeldForReading) {
  Put("x.c", "keep me\n");
  ASSERT_EQ(link("x.c", "hard.PAS"), 0);
  ASSERT_EQ(symlink("x.c", "soft.PAS"), 0);
  Handle in;
  ASSERT_EQ(OpenName("x.c", &in), 0);
  for (const char* alias : {"x.c", "./x.c", "hard.PAS", "soft.PAS"}) {
    SCOPED_TRACE(alias);
    Handle out;
    EXPECT_EQ(CreateName(alias, &out), 5);
  }
  // Create opens the alias before it compares identities, so this shows that the refusal came
  // before any truncation.
  EXPECT_EQ(Get("x.c"), "keep me\n");
  EXPECT_EQ(Close(in), 0);
  // Once the input is closed, the alias is an ordinary existing file that is emptied.
  Handle out;
  // Close dropped the held entry. The hard link shares its inode with x.c, so emptying it empties
  // x.c too.
  ASSERT_EQ(CreateName("hard.PAS", &out), 0);
  EXPECT_EQ(Close(out), 0);
  EXPECT_EQ(Get("x.c"), "");
}

TEST_F(PosixPlatformTest, CreateEmptiesAnExistingFileAndMakesANewOne) {
  Put("old.PAS", "old content");
  Handle h;
  // Without the truncation, writing "new" over "old content" would leave "new content".
  ASSERT_EQ(CreateName("old.PAS", &h), 0);
  Counter written = 0;
  EXPECT_EQ(Write(h, reinterpret_cast<const uint8_t*>("new"), 3, &written), 0);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Get("old.PAS"), "new");
  ASSERT_EQ(CreateName("fresh.PAS", &h), 0);
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Get("fresh.PAS"), "");
}

// An empty file is not emptied again: it keeps its times (emptying a file marks them).
TEST_F(PosixPlatformTest, CreateLeavesAnEmptyFileAsItIs) {
  Put("empty.PAS", "");
  Put("full.PAS", "x");
  const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "empty.PAS", past, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, "full.PAS", past, 0), 0);
  for (const char* name : {"empty.PAS", "full.PAS"}) {
    Handle h;
    ASSERT_EQ(CreateName(name, &h), 0);
    EXPECT_EQ(Close(h), 0);
  }
  struct stat st;
  ASSERT_EQ(stat("empty.PAS", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(stat("full.PAS", &st), 0);
  // Its size of 1 makes Create call ftruncate, which marks the modification time; empty.PAS skips
  // that call.
  EXPECT_NE(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(PosixPlatformTest, FailuresOfOpeningAndCreating) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  Put("plain", "x");
  Handle h;
  EXPECT_EQ(OpenName("missing.c", &h), 2);
  EXPECT_EQ(OpenName("sub", &h), 5);  // a directory is not a text file
  // Here open itself fails with EISDIR, while OpenRead gets a descriptor and refuses it after
  // fstat; both give 5.
  EXPECT_EQ(CreateName("sub", &h), 5);
  EXPECT_EQ(OpenName("plain/x", &h), 3);
  // A missing directory is ENOENT, hence 2; only a non-directory used as one, as in plain/x, gives
  // 3.
  EXPECT_EQ(CreateName("nodir/x.PAS", &h), 2);
  EXPECT_EQ(OpenName(std::string("pl\0ain", 6), &h), 2);  // a NUL inside a name names no file
  // Root passes the permission bits, so the refusal can only be seen as another user.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod("plain", 0), 0);
    EXPECT_EQ(OpenName("plain", &h), 5);
  }
}

TEST_F(PosixPlatformTest, CharacterDevicesAreTold) {
  Handle h;
  ASSERT_EQ(CreateName("/dev/null", &h), 0);
  EXPECT_TRUE(IsCharacterDevice(h));
  Counter written = 0;
  EXPECT_EQ(Write(h, reinterpret_cast<const uint8_t*>("abc"), 3, &written), 0);
  EXPECT_EQ(Close(h), 0);
  Put("file", "");
  ASSERT_EQ(CreateName("file", &h), 0);
  EXPECT_FALSE(IsCharacterDevice(h));
  EXPECT_EQ(Close(h), 0);
}

// Opening looks at the file once and the answer is kept; a closed handle's number that the system gives
// to another file is looked at anew.
TEST_F(PosixPlatformTest, AClosedDevicesNumberIsLookedAtAnew) {
  Handle h;
  ASSERT_EQ(CreateName("/dev/null", &h), 0);
  ASSERT_TRUE(IsCharacterDevice(h));
  ASSERT_EQ(Close(h), 0);
  Put("other", "");
  // Opened past the platform layer, so nothing is remembered for it; a stale entry from /dev/null
  // would answer true below.
  const int fd = ::open("other", O_RDONLY);
  ASSERT_EQ(static_cast<Handle>(fd), h);  // the lowest free number: the one just closed
  EXPECT_FALSE(IsCharacterDevice(h));
  ::close(fd);
  ASSERT_EQ(OpenName("other", &h), 0);
  EXPECT_FALSE(IsCharacterDevice(h));
  EXPECT_EQ(Close(h), 0);
}

TEST_F(PosixPlatformTest, AFullDeviceRefusesTheWrite) {
  Handle h;
  ASSERT_EQ(CreateName("/dev/full", &h), 0);
  Counter written = 0;
  // The device fails with ENOSPC, and written stays 0 because no part was accepted before the
  // failure.
  EXPECT_NE(Write(h, reinterpret_cast<const uint8_t*>("abc"), 3, &written), 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Close(h), 0);
}

TEST_F(PosixPlatformTest, ReadsUntilTheEnd) {
  Put("in", "hello");
  Handle h;
  ASSERT_EQ(OpenName("in", &h), 0);
  uint8_t buffer[8];
  Counter got = 0;
  EXPECT_EQ(Read(h, buffer, 8, &got), 0);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(Read(h, buffer, 8, &got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Read(h, buffer, 8, &got), 6);  // a released handle is invalid
}

// In a child started without the chosen standard descriptors: each closed one refuses its use, and a
// file opened afterwards gets a number above them.
TEST(PosixStandardDescriptors, ClosedOnesStayRefused) {
  // Each row marks which of 0, 1 and 2 to close. With {1, 1, 0} the first pipe lands on 0 and 1:
  // its write end is moved from 1 to 0, and 1 is then guarded by a second pipe. The last row
  // closes nothing.
  const int closings[][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}};
  for (const auto& closed : closings) {
    SCOPED_TRACE(testing::Message() << closed[0] << closed[1] << closed[2]);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd = 0; fd <= 2; ++fd) {
        if (closed[fd]) close(fd);
      }
      // The child leaves through _exit, so it neither flushes buffers copied from the parent nor
      // runs the remaining tests; codes 10 to 14 tell which step failed.
      if (!posix::GuardStandardDescriptors()) _exit(10);
      uint8_t byte = 'x';
      Counter n = 0;
      // Reading a pipe's write end gives EBADF, which maps to 6.
      if (closed[0] && Read(0, &byte, 1, &n) != 6) _exit(11);
      if (closed[1] && Write(1, &byte, 1, &n) != 6) _exit(12);
      if (closed[2] && Write(2, &byte, 1, &n) != 6) _exit(13);
      Handle h = 0;
      if (OpenRead("/dev/null", 9, &h) != 0 || h <= 2) _exit(14);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(PosixErrorMap, SystemErrorsBecomeFailureNumbers) {
  struct Row {
    int error;
    uint16_t failure;
  };
  // EIO and ENXIO are translated because their own values, 5 and 6, already mean other failures;
  // codes such as ENOSPC pass unchanged.
  const Row rows[] = {
      {ENOENT, 2},   {ENOTDIR, 3},  {EMFILE, 4},    {ENFILE, 4},       {EACCES, 5},
      {EPERM, 5},    {EROFS, 5},    {EISDIR, 5},    {ETXTBSY, 5},      {EBADF, 6},
      {EIO, 162},    {ENXIO, 151},  {ESRCH, 162},   {ECONNRESET, 162}, {ENOSPC, ENOSPC},
      {EFBIG, EFBIG}, {ENAMETOOLONG, ENAMETOOLONG}, {ELOOP, ELOOP},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(MapSystemError(row.error), row.failure);
  }
}

}  // namespace
}  // namespace kond::platform
