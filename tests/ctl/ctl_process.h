#pragma once
// qx530ctl run as a separate process, the way a script runs it: its own
// environment, its standard output and error captured, signals sent to it.
#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace ctltest {

struct Finished {
    int status = -1;   // the exit status; 128 + n when signal n ended it
    std::string out;
    std::string err;
};

class Child {
public:
    // program and its arguments; env: "NAME=value" entries put over the
    // test's own environment ("NAME=" alone removes NAME).
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void signal(int number) const { ::kill(pid_, number); }
    // Reads both streams to their end, then reaps the process.
    Finished wait();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool reaped_ = false;
};

// The program and its arguments as one argv.
inline std::vector<std::string> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// A run whose configuration and data folders both lie below home, with
// the extra entries over them.
inline std::vector<std::string> homeEnvironment(const std::string& home, const std::vector<std::string>& extra) {
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + home, "XDG_DATA_HOME=" + home, "QT_LOGGING_RULES=",
                                 "QX530_TEST_KILL_AT="};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

inline Finished run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    return Child(argv, env).wait();
}

// The program with standard output and error on one terminal, as a person
// runs it: all it wrote, in order, in out (the terminal raw, so that every
// byte arrives as written).
Finished runOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env);

}  // namespace ctltest
