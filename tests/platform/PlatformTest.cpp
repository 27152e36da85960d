// The desktop platform's pieces that can run without a display: text conversion, files,
// the process list, special folders, launching and the single-instance lock.
#include "platform/Cp932.h"
#include "platform/Files.h"
#include "platform/LinuxPlatform.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::TempFolder;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void set(const char* name, const std::string& value) {
        remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        remember(name);
        ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_)
            value ? (void)::setenv(name.c_str(), value->c_str(), 1)
                  : (void)::unsetenv(name.c_str());
    }

private:
    void remember(const char* name) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Cp932Test, RoundTripsJapaneseIncludingWindowsOnlyCharacters) {
    // ～ and ① are where CP932 and strict Shift_JIS disagree.
    const std::string text = "画像ファイルが足りない～①ｽｸﾘｰﾝ";
    auto bytes = platform::utf8ToCp932(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 4), "\x89\xe6\x91\x9c");    // 画像
    EXPECT_NE(bytes->find("\x81\x60"), std::string::npos); // ～ as Windows writes it
    EXPECT_NE(bytes->find("\x87\x40"), std::string::npos); // ①
    EXPECT_EQ(platform::cp932ToUtf8(*bytes), text);
}

TEST(Cp932Test, UnmappableTextFailsAndBrokenBytesAreReplaced) {
    EXPECT_FALSE(platform::utf8ToCp932("emoji \xF0\x9F\x98\x80"));
    EXPECT_EQ(platform::cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(platform::cp932ToUtf8("ok=\x82\xa0\x82"), "ok=\xE3\x81\x82\xEF\xBF\xBD");
}

TEST(FilesTest, AtomicWriteReplacesContentKeepsModeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    std::string path = dir / "Settei.ini";
    ASSERT_TRUE(platform::writeFileAtomically(path, "old"));
    fs::permissions(path, fs::perms(0640));
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(platform::readFile(path, 1024).value(), std::string("new\0bytes", 9));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    EXPECT_FALSE(platform::writeFileAtomically(dir / "missing/Settei.ini", "x"));
}

// Files that someone else may have put in place of a photo or a settings file: nothing
// but a regular file within the bound is read, and nothing blocks.
TEST(FilesTest, BoundedReadTakesOnlyRegularFilesWithinTheBound) {
    TempFolder dir;
    platform::writeFileAtomically(dir / "exact", "12345678");
    fs::create_symlink(dir / "exact", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    using platform::FinalLink;
    using platform::ReadFailure;
    const struct {
        std::string path;
        std::size_t bound;
        FinalLink links;
        ReadFailure failure;
    } cases[] = {
        {dir / "exact", 8, FinalLink::Follow, ReadFailure::None},
        {dir / "exact", 7, FinalLink::Follow, ReadFailure::TooLarge},
        {dir / "link", 8, FinalLink::Follow, ReadFailure::None},
        {dir / "link", 8, FinalLink::Refuse, ReadFailure::CannotOpen},
        {dir / "missing", 8, FinalLink::Follow, ReadFailure::CannotOpen},
        {dir / "pipe", 8, FinalLink::Follow, ReadFailure::NotRegular},
        {dir / "folder", 8, FinalLink::Follow, ReadFailure::NotRegular},
        {"/dev/zero", 8, FinalLink::Follow, ReadFailure::NotRegular},
        // A regular file that reports size 0 and holds far more.
        {"/proc/self/pagemap", 1 << 16, FinalLink::Follow, ReadFailure::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.bound));
        const platform::BoundedRead read = platform::readRegularFile(c.path, c.bound, c.links);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(read.bytes, c.failure == ReadFailure::None ? "12345678" : "");
    }
}

TEST(FilesTest, RenameNeverReplacesAndListingSeesEveryEntry) {
    TempFolder dir;
    platform::writeFileAtomically(dir / "a.bmp", "a");
    platform::writeFileAtomically(dir / "a.dat", "d");
    fs::create_directory(dir / "x.dat");
    EXPECT_FALSE(platform::renameNoReplace(dir / "a.bmp", dir / "a.dat"));
    EXPECT_EQ(platform::readFile(dir / "a.dat", 1024).value(), "d");
    EXPECT_TRUE(platform::renameNoReplace(dir / "a.bmp", dir / "b.dat"));
    auto names = platform::listDirectory(dir.path).value();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat", "x.dat"}));
    EXPECT_FALSE(platform::listDirectory(dir / "nowhere"));
}

TEST(ProcessNamesTest, TakesProgramFileNamesAndFallsBackToCommandName) {
    TempFolder proc;
    fs::create_directories(proc / "12");
    fs::create_symlink("/opt/savers/Bubbles.scr", proc / "12/exe");
    fs::create_directories(proc / "34");
    platform::writeFileAtomically(proc / "34/comm", "kworker\n");
    fs::create_directories(proc / "self");
    fs::create_directories(proc / "56");
    fs::create_symlink("/usr/bin/old.scr (deleted)", proc / "56/exe");
    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(platform::listProcessNamesFrom(proc.path, names));
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Bubbles.scr", "kworker", "old.scr"}));
    EXPECT_FALSE(platform::listProcessNamesFrom(proc / "none", names));
}

// Kernel threads, the children of kthreadd (pid 2), are no programs and are passed over;
// where pid 2 is an ordinary process (in a container) its children are listed.
TEST(ProcessNamesTest, PassesOverKernelThreadsOnlyWhenPidTwoIsKthreadd) {
    struct Case {
        const char* pidTwoStat;
        const char* pidTwoComm;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0", "kthreadd", {"Xvfb", "kthreadd"}},
        {"2 (sh) S 1 2 2 0 -1 4194560 0 0 0 0", "sh", {"Xvfb", "kworker/0:1", "sh"}},
        {"2 (a) b) S 1 2 2 0 -1 4194560 0 0 0 0", "a) b", {"Xvfb", "a) b", "kworker/0:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pidTwoStat);
        TempFolder proc;
        fs::create_directories(proc / "2/task/2");
        platform::writeFileAtomically(proc / "2/stat", c.pidTwoStat);
        platform::writeFileAtomically(proc / "2/comm", std::string(c.pidTwoComm) + "\n");
        platform::writeFileAtomically(proc / "2/task/2/children", "34 ");
        fs::create_directories(proc / "34");
        platform::writeFileAtomically(proc / "34/comm", "kworker/0:1\n");
        fs::create_directories(proc / "340");
        fs::create_symlink("/usr/bin/Xvfb", proc / "340/exe");
        std::vector<std::string> names;
        ASSERT_TRUE(platform::listProcessNamesFrom(proc.path, names));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected);
    }
}

TEST(ProcessNamesTest, SeesThisVeryProcess) {
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listProcessNamesFrom("/proc", names));
    std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(std::find(names.begin(), names.end(), self), names.end());
}

TEST(SpecialFoldersTest, FollowsXdgConventions) {
    TempFolder home;
    ScopedEnv env;
    env.set("HOME", home.path);
    env.unset("XDG_CONFIG_HOME");
    using platform::SpecialFolder;
    EXPECT_EQ(platform::specialFolderFromEnvironment(SpecialFolder::Startup),
              home / ".config/autostart");
    EXPECT_EQ(platform::specialFolderFromEnvironment(SpecialFolder::Desktop), home / "Desktop");

    env.set("XDG_CONFIG_HOME", home / "cfg");
    fs::create_directories(home / "cfg");
    platform::writeFileAtomically(home / "cfg/user-dirs.dirs",
                                  "# comment\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n");
    EXPECT_EQ(platform::specialFolderFromEnvironment(SpecialFolder::Startup),
              home / "cfg/autostart");
    EXPECT_EQ(platform::specialFolderFromEnvironment(SpecialFolder::Desktop),
              home / "デスクトップ");

    // A pipe in the file's place is passed over, not waited on.
    fs::remove(home / "cfg/user-dirs.dirs");
    ASSERT_EQ(::mkfifo((home / "cfg/user-dirs.dirs").c_str(), 0644), 0);
    EXPECT_EQ(platform::specialFolderFromEnvironment(SpecialFolder::Desktop), home / "Desktop");
}

// Whether this process has a child that ended but was never reaped.
bool haveZombieChild() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

TEST(LaunchTest, StartsWithoutShellOrWaitingAndLeavesNoZombie) {
    TempFolder dir;
    std::string marker = dir / "touched;$(x)";
    ASSERT_TRUE(platform::spawnDetached("touch " + marker));
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker)) << "the words reach the program untouched";
    EXPECT_FALSE(haveZombieChild());
    EXPECT_FALSE(platform::spawnDetached("/nonexistent/program arg"));
    EXPECT_FALSE(platform::spawnDetached("   "));
    EXPECT_FALSE(haveZombieChild());
}

class InstanceLockTest : public ::testing::Test {
protected:
    TempFolder runtime;
    ScopedEnv env;
    void SetUp() override { env.set("XDG_RUNTIME_DIR", runtime.path); }

    // A second process that takes the lock and holds it until killed.
    pid_t holderProcess() {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            int handle = -1;
            char ok = platform::lockInstance("norvi-test", handle) ==
                              platform::InstanceLockResult::Acquired
                          ? 1
                          : 0;
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        char ok = 0;
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return pid;
    }
};

TEST_F(InstanceLockTest, SecondProcessIsRefusedUntilTheFirstDiesEvenByKill9) {
    pid_t holder = holderProcess();
    int handle = -1;
    EXPECT_EQ(platform::lockInstance("norvi-test", handle),
              platform::InstanceLockResult::AlreadyHeld);
    EXPECT_EQ(handle, -1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    std::string error;
    EXPECT_EQ(platform::lockInstance("norvi-test", handle, &error),
              platform::InstanceLockResult::Acquired);
    EXPECT_TRUE(fs::exists(runtime / "norvi-test.lock"));
    // Within one process a second attempt is refused too, and released locks free again.
    int again = -1;
    EXPECT_EQ(platform::lockInstance("norvi-test", again, &error),
              platform::InstanceLockResult::AlreadyHeld);
    EXPECT_EQ(again, -1);
    EXPECT_EQ(error, "") << "only a failure has a reason";
    platform::unlockInstance(handle);
    EXPECT_EQ(platform::lockInstance("norvi-test", again), platform::InstanceLockResult::Acquired);
    platform::unlockInstance(again);
}

TEST_F(InstanceLockTest, BadNamesAndUnusableFoldersFailWithTheReason) {
    fs::create_directory(runtime / "linked");
    fs::create_symlink(runtime / "elsewhere", runtime / "linked/norvi-test.lock");
    struct Case {
        const char* name;
        std::string folder;
        std::string reason;
    };
    const Case cases[] = {
        {"../escape", runtime.path, "invalid lock name \"../escape\""},
        {"", runtime.path, "invalid lock name \"\""},
        {"norvi-test", runtime / "missing",
         "open " + runtime / "missing" + "/norvi-test.lock: " + std::strerror(ENOENT)},
        // A planted link must not redirect the lock file.
        {"norvi-test", runtime / "linked",
         "open " + runtime / "linked" + "/norvi-test.lock: " + std::strerror(ELOOP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        env.set("XDG_RUNTIME_DIR", c.folder);
        int handle = 7;
        std::string error;
        EXPECT_EQ(platform::lockInstance(c.name, handle, &error),
                  platform::InstanceLockResult::Failed);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_FALSE(fs::exists(runtime / "elsewhere"));
}

// Without a runtime folder the lock goes into a folder of Norvi's own among the user's cache
// files, made for the user alone: in a folder others may write to, such as /tmp, anyone
// could take the lock's name first and keep Norvi from starting.
TEST_F(InstanceLockTest, WithoutARuntimeFolderTheLockLivesInAPrivateCacheFolder) {
    TempFolder home;
    struct Case {
        const char* what;
        std::optional<std::string> cacheHome;
        std::string folder;
    };
    const Case cases[] = {
        {"XDG_CACHE_HOME, its folders made", home / "xdg/cache", home / "xdg/cache/norvi"},
        {"the home's .cache", std::nullopt, home / ".cache/norvi"},
    };
    // What another user could have put at the former place in /tmp is no obstacle.
    const std::string name = "norvi-test-" + std::to_string(::getpid());
    const std::string planted = "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
    fs::create_directory(planted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.unset("XDG_RUNTIME_DIR");
        env.set("HOME", home.path);
        c.cacheHome ? env.set("XDG_CACHE_HOME", *c.cacheHome) : env.unset("XDG_CACHE_HOME");
        int handle = -1;
        std::string error;
        EXPECT_EQ(platform::lockInstance(name, handle, &error),
                  platform::InstanceLockResult::Acquired)
            << error;
        struct stat folder;
        ASSERT_EQ(::lstat(c.folder.c_str(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_uid, ::geteuid());
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        EXPECT_TRUE(fs::is_regular_file(c.folder + "/" + name + ".lock"));
        int again = -1;
        EXPECT_EQ(platform::lockInstance(name, again), platform::InstanceLockResult::AlreadyHeld);
        platform::unlockInstance(handle);
        EXPECT_EQ(platform::lockInstance(name, again), platform::InstanceLockResult::Acquired);
        platform::unlockInstance(again);
    }
    EXPECT_TRUE(fs::is_empty(planted));
    fs::remove(planted);
}

TEST_F(InstanceLockTest, ACacheFolderOthersCouldWriteToIsRefused) {
    TempFolder cache;
    fs::create_directory(cache / "private");
    fs::permissions(cache / "private", fs::perms::owner_all);
    struct Case {
        const char* what;
        void (*make)(const std::string& folder, const std::string& cache);
        std::string reason;
    };
    const std::string folder = cache / "norvi";
    const std::string owner = std::to_string(::geteuid());
    const Case cases[] = {
        {"writable by everyone",
         [](const std::string& f, const std::string&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::all);
         },
         folder + " is not this user's own folder (owner " + owner + ", mode 0777)"},
        {"writable by the group",
         [](const std::string& f, const std::string&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_all);
         },
         folder + " is not this user's own folder (owner " + owner + ", mode 0770)"},
        {"a sticky folder everyone writes to, like /tmp",
         [](const std::string& f, const std::string&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::all | fs::perms::sticky_bit);
         },
         folder + " is not this user's own folder (owner " + owner + ", mode 1777)"},
        // A link would lead the lock wherever its maker wants.
        {"a link to a private folder",
         [](const std::string& f, const std::string& c) { fs::create_symlink(c + "/private", f); },
         "open " + folder + ": " + std::strerror(ENOTDIR)},
        {"a file",
         [](const std::string& f, const std::string&) { testsupport::writeBytes(f, "x"); },
         "open " + folder + ": " + std::strerror(ENOTDIR)},
    };
    env.unset("XDG_RUNTIME_DIR");
    env.set("XDG_CACHE_HOME", cache.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        c.make(folder, cache.path);
        int handle = 7;
        std::string error;
        EXPECT_EQ(platform::lockInstance("norvi-test", handle, &error),
                  platform::InstanceLockResult::Failed);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(error, c.reason);
        std::error_code missing;
        EXPECT_FALSE(fs::exists(folder + "/norvi-test.lock", missing));
    }
    EXPECT_TRUE(fs::is_empty(cache / "private"));
}

// Only root can give a folder to someone else; the check itself holds root to it too.
TEST_F(InstanceLockTest, ACacheFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder that another user owns";
    TempFolder cache;
    const std::string folder = cache / "norvi";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
    env.unset("XDG_RUNTIME_DIR");
    env.set("XDG_CACHE_HOME", cache.path);
    int handle = -1;
    std::string error;
    EXPECT_EQ(platform::lockInstance("norvi-test", handle, &error),
              platform::InstanceLockResult::Failed);
    EXPECT_EQ(error, folder + " is not this user's own folder (owner 12345, mode 0700)");
    EXPECT_FALSE(fs::exists(folder + "/norvi-test.lock"));
}

} // namespace
