#pragma once
// Shared by the window benchmarks: a temporary configuration folder with a
// ports/ map, simulated controllers in it, tones recorded instead of played.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "sim/sim_controller.h"

// The write pauses of one exchange: 3 ms after each of its seven control
// bytes (SOH, STX, four CRC digits, CR) and 10 ms after the payload.
constexpr double ExchangeFixedMs = 7 * 3 + 10;

class BenchFolder {
public:
    BenchFolder() {
        char pattern[] = "/tmp/qxbench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("no temporary configuration folder");
            std::exit(1);
        }
        base_ = pattern;
        setenv("XDG_CONFIG_HOME", base_.c_str(), 1);
        std::filesystem::create_directories(folder() + "/ports");
    }
    ~BenchFolder() {
        controllers.clear();
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    std::string folder() const { return base_ + "/VELDO/QX530RM2Config"; }
    // What XDG_CONFIG_HOME must be for a program to use this folder.
    const std::string& home() const { return base_; }
    sim::SimController& add(int com, int setting) {
        sim::Options options;
        options.configDir = folder();
        options.comNumber = com;
        options.settingIndex = setting;
        // A benchmark may run for an hour: the simulator keeps only its
        // newest requests, so that its log does not pass for the program's
        // memory growing.
        options.logLimit = 1000;
        controllers.push_back(std::make_unique<sim::SimController>(options));
        controllers.back()->start();
        return *controllers.back();
    }
    std::vector<std::unique_ptr<sim::SimController>> controllers;

private:
    std::string base_;
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
