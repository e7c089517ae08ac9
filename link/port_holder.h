#pragma once
// A program that holds a device open, as a failure to open it names it.
#include <string>

struct PortHolder {
    int pid = 0;           // 0: not known (Windows tells no holder)
    std::string program;   // /proc/<pid>/comm
    bool thisProgram = false;
    std::string lockFile = {};   // the lock file that named it; empty when /proc showed it
    // Another copy of this program, known only by the claim it holds on the
    // port (its process is not named): no pid, no program.
    bool otherCopy = false;
    static PortHolder anotherCopy() {
        PortHolder holder;
        holder.otherCopy = true;
        return holder;
    }
    // The same holder, however it was found.
    bool operator==(const PortHolder& other) const {
        return pid == other.pid && program == other.program && thisProgram == other.thisProgram &&
               otherCopy == other.otherCopy;
    }
};

// The name of the program that examines newly plugged modem-like devices.
constexpr const char* ModemManagerProgram = "ModemManager";
