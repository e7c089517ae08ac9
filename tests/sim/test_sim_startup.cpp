// What qx530sim says of itself: its start-up lines, and its own version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "sim/startup_text.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A pseudo-terminal cannot tell parity apart: where the simulator's setting
// has one, its start-up says which setting a scan will find and save instead.
TEST(StartupText, NamesTheSettingAScanFindsWhereParityCannotBeSeen) {
    struct Case {
        int setting;
        const char* shown;
        const char* foundInstead;   // null: no word about parity
    };
    const Case cases[] = {
        {5, "(19200,e,8,1)", "19200,n,8,1"},
        {1, "(4800,e,8,1)", "4800,n,8,1"},
        {11, "(115200,e,8,1)", "115200,n,8,1"},
        {4, "(19200,n,8,1)", nullptr},
        {0, "(4800,n,8,1)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        sim::Options options;
        options.settingIndex = c.setting;
        const std::string text = sim::startupText(options, "/dev/pts/7", "/tmp/cfg/ports/COM3");
        EXPECT_TRUE(contains(text, "qx530sim: device /dev/pts/7\n")) << text;
        EXPECT_TRUE(contains(text, "qx530sim: COM3 is /tmp/cfg/ports/COM3\n")) << text;
        EXPECT_TRUE(contains(text, c.shown)) << text;
        EXPECT_EQ(contains(text, "no parity"), c.foundInstead != nullptr) << text;
        if (c.foundInstead) {
            EXPECT_TRUE(contains(text, std::string("saves ") + c.foundInstead)) << text;
        }
    }
    sim::Options options;
    EXPECT_FALSE(contains(sim::startupText(options, "/dev/pts/7", ""), " is ")) << "a link that was not made";
}

// Several controllers on one line say so, with every ID.
TEST(StartupText, NamesEveryIdOfASharedLine) {
    sim::Options options;
    sim::Identity other = options;
    other.controllerId = "02";
    options.alsoOnLine.push_back(other);
    const std::string text = sim::startupText(options, "/dev/pts/7", "");
    EXPECT_TRUE(contains(text, "controllers sharing the line, IDs 01, 02, line setting 5")) << text;
}

// An ID list it cannot take is refused before anything starts.
TEST(SimulatorProgram, RefusesAnIdListItCannotTake) {
    for (const char* ids : {"01,01", "01,,02", "001", "01,2"}) {
        SCOPED_TRACE(ids);
        const std::string command = std::string(QX_SIM_PATH " --no-link --id ") + ids + " 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
        }
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
}

// --version is the program's, as with every other program of the package;
// the controller's firmware version has an option of its own.
TEST(SimulatorProgram, VersionIsTheProgramsOwn) {
    std::FILE* pipe = ::popen(QX_SIM_PATH " --version", "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, std::string("qx530sim ") + QX_VERSION_TEXT + "\n");
}

}  // namespace
