/*
 * Runs a program as a child process for the tests. Child puts the program's standard output and
 * error on two pipes, and Child::wait drains them. runOnTerminal instead puts both streams on one
 * raw pseudo-terminal. Both paths merge the test's environment with override entries, turn string
 * vectors into the null-terminated pointer arrays posix_spawn takes, and give the child /dev/null
 * as standard input. Both report the end as Finished.status, where signal n becomes 128 + n. A
 * Child not yet waited for is killed and reaped by its destructor.
 */
#include "ctl_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

// The process environment is read directly so the child starts from everything the test process
// has, not from a fixed set.
extern char** environ;

namespace ctltest {

namespace {

// Builds the child's environment as the parent's entries with the overrides applied in order, so a
// later override of the same name wins. An override ending in "=" removes that name, so
// "QT_LOGGING_RULES=" drops the variable instead of setting it empty.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
    // A map keyed by name makes duplicates collapse to the last value and yields the result sorted
    // by name.
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // Entries without '=' are dropped from the parent's environment.
        if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const std::string& text : overrides) {
        const auto equals = text.find('=');
        const std::string name = text.substr(0, equals);
        // Example: for "QX530_TEST_KILL_AT=" the '=' sits at size - 1, so the name is erased;
        // "QX530_TEST_KILL_AT=after-ack:1" takes the else branch and sets the value.
        if (equals + 1 == text.size()) values.erase(name);
        else values[name] = text.substr(equals + 1);
    }
    std::vector<std::string> merged;
    merged.reserve(values.size());
    for (const auto& [name, value] : values) merged.push_back(std::string(name).append("=").append(value));
    return merged;
}

// The returned pointers point into the strings of texts, so texts must outlive the result and must
// not be resized or reassigned while it is used.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    // One extra slot for the terminating null that argv and envp arrays require.
    result.reserve(texts.size() + 1);
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

// argv[0] is passed to posix_spawn as the path to run, not searched on PATH, so it must name the
// program's file.
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these pipe ends out of the spawned program; the dup2 actions below still
    // give it standard output and error, because dup2 clears that flag on the new descriptor.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // Standard input is /dev/null so a program that reads it gets end of file at once instead of
    // waiting on the test's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = mergedEnvironment(env);
    auto argp = pointers(args);
    auto envp = pointers(environment);
    // args and environment stay alive in this scope until posix_spawn returns, which the pointer
    // arrays depend on.
    const int failed = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The write ends are closed in the parent first, so reads on these ends see end of file once
    // the child and everything it started have closed their copies.
    out_ = outPipe[0];
    err_ = errPipe[0];
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
}

// Kills and reaps a child that wait never collected, so no process or zombie outlives the test.
Child::~Child() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

// Both streams are drained together so the child cannot block on a full pipe for one stream while
// the other is being read.
Finished Child::wait() {
    Finished finished;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* texts[2] = {&finished.out, &finished.err};
    int open = 2;
    while (open > 0) {
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // An entry whose fd is negative is ignored by poll, which is how a stream at end of
            // file drops out.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // End of file or a read error closes this stream for the loop; open counts down to
                // zero and the loop ends when both are done.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    // Example: exit(3) gives 3, while a SIGKILL gives 128 + 9 = 137, which the kill tests check.
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return finished;
}

// Standard output and error share one terminal, so their bytes arrive interleaved in the order
// written, all in Finished.out; err stays empty.
Finished runOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no terminal");
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw std::runtime_error("no terminal");
    // Raw mode stops the line discipline from rewriting output, for example turning each newline
    // into a carriage return and newline.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = mergedEnvironment(env);
    auto argp = pointers(args);
    auto envp = pointers(environment);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    Finished finished;
    if (failed == 0) {
        // Read until the last holder of the terminal is gone (EIO).
        for (;;) {
            char buffer[4096];
            // The slave end was closed in the parent above, so once the child side closes it the
            // read fails, with EIO on Linux, and the loop ends; 0 bytes also ends it.
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) finished.out.append(buffer, static_cast<std::size_t>(n));
            else if (!(n < 0 && errno == EINTR)) break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(master);
    // The master is closed before a spawn failure is reported, so the failure path does not leak
    // it.
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    return finished;
}

}  // namespace ctltest
