/*
 * Starts a program in a child process with a given folder and environment, and gathers its output,
 * its error text and its exit code. runScript puts /bin/sh and the script in front of the
 * arguments and leaves the rest to runProgram. The pipes are read to their end before the child is
 * waited for, since a child stuck on a full pipe would never exit.
 */
#include "tests/shell/ScriptRunner.h"

#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ScriptRun runScript(const std::string& script, const std::vector<std::string>& args,
                    const std::string& folder,
                    const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv = {"/bin/sh", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, folder, environment);
}

ScriptRun runProgram(const std::vector<std::string>& argvIn, const std::string& folder,
                     const std::map<std::string, std::string>& environment) {
    // execve takes writable pointers, so the arguments are copied. argv points into these strings,
    // which must stay unchanged until the exec.
    std::vector<std::string> argvText = argvIn;
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (const auto& [key, value] : environment)
        envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ScriptRun run;
    int outPipe[2], errPipe[2];
    // On failure the caller gets the initial exitCode of -1.
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        return run;
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        // If either call fails, the child must leave through _exit; otherwise it would run on as a
        // second copy of the test program.
        if (::chdir(folder.c_str()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up has to reach the read that
            // returns 0 and closes the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, so a finished pipe can keep its place in the
                // array.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int status = 0;
    // Signal 9 gives 128 + 9 = 137. After a failed fork child is -1, and exitCode stays at -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace testsupport
