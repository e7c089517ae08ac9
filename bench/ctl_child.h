#pragma once
// qx530ctl run as a user runs it, from a benchmark: its standard output
// kept, its standard error dropped, its wall time and its own processor time
// and memory from wait4(). POSIX only, as the benchmarks that use it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

struct CtlChildRun {
    double seconds = 0;      // wall clock
    double cpuSeconds = 0;   // user and system time of qx530ctl
    double peakMb = 0;       // its largest resident set
    int status = -1;         // its exit status; -1: it did not exit
    std::string out;         // its standard output
};

// program ARGS... with XDG_CONFIG_HOME set to home. Ends the benchmark when
// the program cannot be run at all.
inline CtlChildRun runCtlChild(const char* program, const std::string& home, const std::vector<std::string>& args) {
    const auto secondsOf = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    CtlChildRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::perror("no pipe for qx530ctl's output");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        execv(program, argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::perror("qx530ctl did not run");
        std::exit(1);
    }
    run.seconds = secondsSince(start);
    run.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
