// Runs the tavrin binary as a user's shell would, but without a shell: an
// argv, an optional working folder, extra environment and standard input,
// with standard output and standard error captured apart (in unlinked files,
// so output of any size never blocks the program). Start() gives a handle to
// signal a program that is still running; Run() waits for the end.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

struct TavrinOptions {
    std::string folder = "";                    // working folder; empty: the test's own
    std::vector<std::string> environment = {};  // "NAME=value" sets NAME for the program, "NAME" removes it
    std::string input = "";                     // its standard input (empty: /dev/null)
    bool stdoutReaderGone = false;              // standard output is a pipe whose reader has closed it
    bool stderrReaderGone = false;              // standard error is such a pipe (`2>&1 | head -n 1` once head is gone)
    std::string stdoutFile = "";                // standard output goes to this file (`> /dev/full`), not captured
    bool outputDiscarded = false;               // standard output is /dev/null (`> /dev/null`)
    std::string program = "";                   // another program to run the same way; empty: tavrin
};

struct TavrinResult {
    int exitCode = -1;   // exit status; -1 when it was ended by a signal or never ran
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string out, err;
};

class TavrinProcess {
public:
    // args: the arguments after the program name.
    TavrinProcess(const std::vector<std::string>& args, const TavrinOptions& options = {})
    {
        outFd = CaptureFile();
        errFd = CaptureFile();
        int inFd = -1, pipeEnds[2] = {-1, -1};
        if (!options.input.empty()) {
            inFd = CaptureFile();
            if (inFd >= 0 && (write(inFd, options.input.data(), options.input.size()) != (ssize_t)options.input.size() ||
                              lseek(inFd, 0, SEEK_SET) != 0)) {
                close(inFd);
                inFd = -1;
            }
        }
        const bool deadPipe = options.stdoutReaderGone || options.stderrReaderGone;
        if (deadPipe && pipe2(pipeEnds, O_CLOEXEC) == 0) {
            close(pipeEnds[0]);
            pipeEnds[0] = -1;
        }
        const bool ready = outFd >= 0 && errFd >= 0 && (options.input.empty() || inFd >= 0) &&
                           (!deadPipe || pipeEnds[1] >= 0);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (!options.stdoutFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0666);
        else if (options.outputDiscarded)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, options.stdoutReaderGone ? pipeEnds[1] : outFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, options.stderrReaderGone ? pipeEnds[1] : errFd, STDERR_FILENO);
        if (!options.folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

        // The program starts with every signal at its default and none
        // blocked, whatever the test process has set for itself.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        const std::string program = options.program.empty() ? TAVRIN_BINARY : options.program;
        std::vector<std::string> argStrings = {program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = Environment(options.environment);
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        if (ready) {
            const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
            if (failed) {
                pid = -1;
                startError = "can't run " + program + ": " + strerror(failed);
            }
        } else {
            startError = std::string("can't set up the program's input and output: ") + strerror(errno);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (inFd >= 0) close(inFd);
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    }

    TavrinProcess(TavrinProcess&& other) noexcept { *this = std::move(other); }
    TavrinProcess& operator=(TavrinProcess&& other) noexcept
    {
        std::swap(pid, other.pid);
        std::swap(outFd, other.outFd);
        std::swap(errFd, other.errFd);
        std::swap(startError, other.startError);
        std::swap(result, other.result);
        return *this;
    }
    TavrinProcess(const TavrinProcess&) = delete;
    TavrinProcess& operator=(const TavrinProcess&) = delete;

    // A program still running when its test ends is killed, so no test
    // leaves one behind.
    ~TavrinProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Reap(0);
        }
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
    }

    bool Started() const { return pid != -1; }
    const std::string& StartError() const { return startError; }
    pid_t Pid() const { return pid; }

    // Sends sig; false when the program has already been waited for.
    bool Kill(int sig) { return pid > 0 && kill(pid, sig) == 0; }

    // True while the program has not ended.
    bool Running() { return pid > 0 && !Reap(WNOHANG); }

    // What the program has written so far.
    std::string OutSoFar() const { return ReadAll(outFd); }
    std::string ErrSoFar() const { return ReadAll(errFd); }

    // Waits for the end and returns how it ended and everything it wrote.
    TavrinResult Wait()
    {
        if (pid > 0) Reap(0);
        result.out = ReadAll(outFd);
        result.err = ReadAll(errFd) + startError;
        return result;
    }

private:
    pid_t pid = -1;   // 0 once waited for, -1 when it never started
    int outFd = -1, errFd = -1;
    std::string startError;
    TavrinResult result;

    // True when the program has ended (and its status is in result).
    bool Reap(int flags)
    {
        int status = 0;
        pid_t got;
        while ((got = waitpid(pid, &status, flags)) < 0 && errno == EINTR) {}
        if (got != pid) return false;
        pid = 0;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return true;
    }

    // An anonymous file: gone from the folder at once, read back through its descriptor.
    static int CaptureFile()
    {
        char name[] = "/tmp/tavrin-run-XXXXXX";
        const int fd = mkostemp(name, O_CLOEXEC);
        if (fd >= 0) unlink(name);
        return fd;
    }

    static std::string ReadAll(int fd)
    {
        std::string text;
        if (fd < 0) return text;
        char buffer[65536];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(fd, buffer, sizeof buffer, at)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) {
                text.append(buffer, (size_t)n);
                at += n;
            }
        return text;
    }

    static std::vector<std::string> Environment(const std::vector<std::string>& changes)
    {
        auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        std::vector<std::string> env;
        for (char** e = environ; *e; e++) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& c : changes) replaced = replaced || nameOf(c) == nameOf(entry);
            if (!replaced) env.push_back(entry);
        }
        for (const std::string& c : changes)
            if (c.find('=') != std::string::npos) env.push_back(c);
        return env;
    }
};

inline TavrinProcess StartTavrin(const std::vector<std::string>& args, const TavrinOptions& options = {})
{
    return TavrinProcess(args, options);
}

inline TavrinResult RunTavrin(const std::vector<std::string>& args, const TavrinOptions& options = {})
{
    return TavrinProcess(args, options).Wait();
}
