#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// How often a child is looked at when the kernel offers no process descriptor to watch.
constexpr int kPollMilliseconds = 200;

// The child's exit code once it has ended (128 + the signal's number when a signal ended
// it, -1 when someone else collected its status); empty while it runs.
std::optional<int> collect(pid_t child) {
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (result == 0)
        return std::nullopt;
    if (result != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Passes the exit code to `ended`. It is called only after the watcher is no longer used,
// because `ended` may run its own event loop (a message box) and the watcher may be
// deleted there.
void report(int exitCode, const std::function<void(int)>& ended) {
    if (exitCode >= 0)
        ended(exitCode);
}

// A process descriptor becomes readable when its process ends: the event loop then runs
// `collect` once, and no one ever blocks.
void watch(pid_t child, std::function<void(int)> ended) {
    QObject* owner = QCoreApplication::instance();
    const int processFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (processFd >= 0) {
        auto* notifier = new QSocketNotifier(processFd, QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QObject::destroyed, [processFd] { ::close(processFd); });
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [notifier, child, ended = std::move(ended)] {
                             const std::optional<int> exitCode = collect(child);
                             if (!exitCode)
                                 return;
                             notifier->setEnabled(false);
                             notifier->deleteLater();
                             report(*exitCode, ended);
                         });
        return;
    }
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, child, ended = std::move(ended)] {
        const std::optional<int> exitCode = collect(child);
        if (!exitCode)
            return;
        timer->stop();
        timer->deleteLater();
        report(*exitCode, ended);
    });
    timer->start(kPollMilliseconds);
}

} // namespace

std::vector<std::string> splitAtBlanks(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    for (char c : commandLine) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// A close-on-exec pipe shows whether the program really started: it closes without data
// when the exec succeeds, and carries errno when the exec fails. Everything the child does between
// fork and exec is safe in a process with threads: the argument vector is made before.
bool startProgram(const std::string& commandLine, bool detach, pid_t* started) {
    return startProgramArguments(splitAtBlanks(commandLine), detach, started);
}

bool startProgramArguments(const std::vector<std::string>& arguments, bool detach, pid_t* started) {
    if (arguments.empty() || arguments.front().empty())
        return false;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        // Its own session: a Ctrl+C meant for norvi's terminal does not reach it.
        ::setsid();
        if (detach) {
            const pid_t grandchild = ::fork();
            if (grandchild != 0)
                ::_exit(grandchild < 0 ? 1 : 0);
        }
        ::execvp(argv[0], argv.data());
        int error = errno;
        (void)!::write(pipeFds[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    bool intermediateOk = true;
    if (detach) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        intermediateOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    if (n == 0 && intermediateOk) {
        if (started)
            *started = detach ? 0 : child;
        return true;
    }
    if (!detach) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return false;
}

bool spawnWatched(const std::string& commandLine, std::function<void(int exitCode)> ended) {
    return spawnWatchedArguments(splitAtBlanks(commandLine), std::move(ended));
}

bool spawnWatchedArguments(const std::vector<std::string>& arguments,
                           std::function<void(int exitCode)> ended) {
    pid_t child = 0;
    if (!startProgramArguments(arguments, false, &child))
        return false;
    watch(child, std::move(ended));
    return true;
}

} // namespace platform
