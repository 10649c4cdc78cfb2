// Opening files: writes never go through a symbolic link, only regular files open (a FIFO or
// device never blocks), every descriptor is close-on-exec, and started programs get only the
// standard streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "base/debuglog.h"
#include "platform/font.h"
#include "platform/fs.h"
#include "platform/movie_decoder.h"
#include "platform/probes.h"
#include "platform/process.h"
#include "platform/regstore.h"
#include "support/test_support.h"

namespace {

std::string Slurp(const std::string& path) {
  std::string s;
  FsReadFile(path, &s);
  return s;
}

TEST(FsOpenSafety, WritesRefuseALinkAndStillWorkOnPlainFiles) {
  std::string dir = TestMakeTempDir("fsopen_link");
  std::string target = FsJoin(dir, "target.txt");
  ASSERT_TRUE(TestWriteFile(target, "precious\n"));
  std::string link = FsJoin(dir, "link.txt");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  std::string dangling = FsJoin(dir, "dangling.txt");
  ASSERT_EQ(::symlink(FsJoin(dir, "made_through_link.txt").c_str(), dangling.c_str()), 0);
  for (const char* mode : {"w", "wb", "wt", "a", "a+", "r+", "w+"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(FsOpen(link, mode), nullptr);
    EXPECT_EQ(FsOpen(dangling, mode), nullptr);
    EXPECT_EQ(Slurp(target), "precious\n");
    EXPECT_FALSE(FsIsFile(FsJoin(dir, "made_through_link.txt")));
    std::string plain = FsJoin(dir, std::string("plain_") + mode[0] + (mode[1] ? "x" : "") + ".txt");
    ASSERT_TRUE(TestWriteFile(plain, "old"));
    FILE* f = FsOpen(plain, mode);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    std::string now = Slurp(plain);
    if (mode[0] == 'a') EXPECT_EQ(now, "oldnew");
    else EXPECT_EQ(now, "new");
  }
  // Reading through a link is fine (the game's own data may be linked in).
  FILE* r = FsOpen(link, "rb");
  ASSERT_NE(r, nullptr);
  std::fclose(r);
  // The atomic write replaces the link itself, never the file it points at.
  ASSERT_TRUE(FsWriteFileAtomic(link, "replaced"));
  EXPECT_EQ(Slurp(target), "precious\n");
  EXPECT_EQ(Slurp(link), "replaced");
}

TEST(FsOpenSafety, TheDebugLogIsNotWrittenThroughALink) {
  std::string dir = TestMakeTempDir("fsopen_log");
  std::string outside = FsJoin(TestMakeTempDir("fsopen_log_out"), "victim");
  ASSERT_TRUE(TestWriteFile(outside, "keep\n"));
  ASSERT_EQ(::symlink(outside.c_str(), FsJoin(dir, kDebugLogName).c_str()), 0);
  DebugLogSetEnabled(true);
  DebugLogSetFolder(dir);
  DebugLogWrite("script text");
  EXPECT_EQ(Slurp(outside), "keep\n");
  // An honest folder gets its log line.
  std::string honest = TestMakeTempDir("fsopen_log_ok");
  DebugLogSetFolder(honest);
  DebugLogWrite("script text");
  EXPECT_NE(Slurp(FsJoin(honest, kDebugLogName)).find(" script text\n"), std::string::npos);
  DebugLogSetFolder("");
}

TEST(FsOpenSafety, OnlyRegularFilesOpenAndNothingBlocks) {
  std::string dir = TestMakeTempDir("fsopen_fifo");
  std::string fifo = FsJoin(dir, "zolvak_0001.sav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string plain = FsJoin(dir, "pic.png");
  ASSERT_TRUE(TestWriteFile(plain, "data"));
  struct Case {
    std::string path;
    bool opens;
  } cases[] = {{fifo, false}, {"/dev/zero", false}, {dir, false}, {FsJoin(dir, "missing"), false}, {plain, true}};
  // A child does the opens: a blocking open would hang it until its alarm ends it.
  int r = TestRunInChild([&] {
        ::alarm(5);
        for (const Case& c : cases) {
          for (const char* mode : {"rb", "r", "r+", "ab", "w"}) {
            bool writes = mode[0] != 'r';
            if (writes && (c.path == "/dev/zero" || c.path == plain || c.path.find("missing") != std::string::npos))
              continue;
            FILE* f = FsOpen(c.path, mode);
            if ((f != nullptr) != c.opens) return 1;
            if (f) std::fclose(f);
          }
          std::string data;
          if (FsReadFile(c.path, &data) != c.opens) return 2;
          if (FsIsFile(c.path) != c.opens) return 3;
        }
        // Readers that open by name (movies, fonts) refuse it too, without blocking.
        std::string error;
        if (PlatformMovieOpen(fifo, &error) != nullptr) return 4;
        if (PlatformFontAddFile(fifo)) return 5;
        return 0;
      });
  EXPECT_EQ(r, 0);
  std::string data;
  ASSERT_TRUE(FsReadFile(plain, &data));
  EXPECT_EQ(data, "data");
}

TEST(FsOpenSafety, DescriptorsAreCloseOnExecAndChildrenGetOnlyTheStandardStreams) {
  std::string dir = TestMakeTempDir("fsopen_exec");
  std::string file = FsJoin(dir, "open.txt");
  ASSERT_TRUE(TestWriteFile(file, "x"));
  for (const char* mode : {"r", "w", "a+"}) {
    FILE* f = FsOpen(file, mode);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(::fcntl(fileno(f), F_GETFD) & FD_CLOEXEC) << mode;
    std::fclose(f);
  }
  // A descriptor someone else opened without close-on-exec still stays behind.
  int leaked = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(::dup2(leaked, 57), 57);
  std::string list = FsJoin(dir, "fds.txt");
  int pid = PlatformSpawnAsync({"/bin/sh", "-c", "exec ls /proc/self/fd > \"$0\"", list}, "");
  ASSERT_GT(pid, 0);
  int code = -1;
  EXPECT_EQ(PlatformProcessWait(pid, 10000, &code), 1);
  EXPECT_EQ(code, 0);
  ::close(57);
  ::close(leaked);
  // ls holds 0, 1, 2 and the folder it lists (3); nothing else came along.
  EXPECT_EQ(Slurp(list), "0\n1\n2\n3\n");
}

TEST(ProcessReap, ADetachedStartCollectsOnlyItsOwnChildren) {
  // A compiler that has ended and not been collected yet keeps its answer for its owner.
  int compiler = PlatformSpawnAsync({"/bin/sh", "-c", "exit 3"}, "");
  ASSERT_GT(compiler, 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(compiler), &info, WEXITED | WNOWAIT), 0);
  ASSERT_TRUE(PlatformSpawn({"/bin/true"}, false, nullptr));
  int code = 0;
  EXPECT_EQ(PlatformProcessWait(compiler, 5000, &code), 1) << "the compiler's end was taken by someone else";
  EXPECT_EQ(code, 3);
  // The viewer itself is collected by its id: no zombie stays.
  for (int i = 0; i < 5000 && PlatformDetachedCount() > 0; ++i) {
    ::usleep(1000);
    PlatformReapDetached();
  }
  EXPECT_EQ(PlatformDetachedCount(), 0u);
}

TEST(ProcessSearch, AProgramNamedWithoutAFolderIsNeverTakenFromTheCurrentFolder) {
  // An empty or relative PATH entry names the current folder, the game's: a program of the game
  // named like the viewer or the editor must not start in its place.
  std::string dir = TestMakeTempDir("spawn_path");
  std::string marker = FsJoin(dir, "started");
  std::string fake = FsJoin(dir, "zolvak-viewer");
  ASSERT_TRUE(TestWriteFile(fake, "#!/bin/sh\n: > '" + marker + "'\n"));
  ::chmod(fake.c_str(), 0755);
  std::string bin = FsJoin(dir, "bin");
  ASSERT_TRUE(FsMakeDirs(bin));
  std::string real = FsJoin(bin, "zolvak-viewer");
  ASSERT_TRUE(TestWriteFile(real, "#!/bin/sh\nexit 7\n"));
  ::chmod(real.c_str(), 0755);
  std::string here = FsCurrentDir();
  std::string old_path = PlatformGetEnv("PATH");
  ASSERT_TRUE(FsSetCurrentDir(dir));
  for (const std::string& path : {":" + bin, ".:" + bin, "./:" + bin, bin + ":"}) {
    SCOPED_TRACE(path);
    ::setenv("PATH", path.c_str(), 1);
    int code = -1;
    EXPECT_TRUE(PlatformSpawn({"zolvak-viewer"}, true, &code));
    EXPECT_EQ(code, 7);
    int pid = PlatformSpawnAsync({"zolvak-viewer"}, "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(PlatformProcessWait(pid, 5000, &code), 1);
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(FsIsFile(marker));
  }
  // Only the current folder on PATH: nothing starts.
  ::setenv("PATH", ".", 1);
  EXPECT_FALSE(PlatformSpawn({"zolvak-viewer"}, true, nullptr));
  EXPECT_FALSE(FsIsFile(marker));
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(FsSetCurrentDir(here));
}

TEST(UserFolders, ARelativeHomeOrXdgFolderNeverNamesAFolderOfTheGame) {
  // HOME unset or relative, or an XDG variable that is relative, would put the user's own
  // configuration (the registry store, the confirmed commands) in the current folder, the
  // game's, where the game could have shipped it.
  const char* vars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"};
  std::vector<std::pair<std::string, bool>> saved;
  for (const char* v : vars) saved.push_back({PlatformGetEnv(v), PlatformHasEnv(v)});
  std::string root = RegStoreRoot();
  RegStoreSetRoot("");
  struct Case {
    const char* home;  // nullptr: unset
    const char* xdg;   // every XDG variable (nullptr: unset)
  } cases[] = {{nullptr, nullptr}, {"", nullptr}, {"game", nullptr}, {"/home/u", "rel"}, {nullptr, "."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home ? c.home : "(unset)") + " " + (c.xdg ? c.xdg : "(unset)"));
    if (c.home) ::setenv("HOME", c.home, 1);
    else ::unsetenv("HOME");
    for (size_t k = 1; k < std::size(vars); ++k) {
      if (c.xdg) ::setenv(vars[k], c.xdg, 1);
      else ::unsetenv(vars[k]);
    }
    for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY}) {
      std::string folder = "unchanged";
      if (PlatformSpecialFolder(csidl, &folder)) {
        EXPECT_EQ(folder[0], '/') << csidl << ": " << folder;
      }
    }
    std::string store = RegStoreRoot();
    EXPECT_TRUE(store.empty() || store[0] == '/') << store;
  }
  // Absolute values are taken as they stand.
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  ::unsetenv("XDG_DATA_HOME");
  std::string folder;
  EXPECT_TRUE(PlatformSpecialFolder(CSIDL_APPDATA, &folder));
  EXPECT_EQ(folder, "/cfg");
  EXPECT_TRUE(PlatformSpecialFolder(CSIDL_LOCAL_APPDATA, &folder));
  EXPECT_EQ(folder, "/home/u/.local/share");
  EXPECT_EQ(RegStoreRoot(), "/cfg/zolvak/registry");
  for (size_t k = 0; k < std::size(vars); ++k) {
    if (saved[k].second) ::setenv(vars[k], saved[k].first.c_str(), 1);
    else ::unsetenv(vars[k]);
  }
  RegStoreSetRoot(root);
}

}  // namespace
