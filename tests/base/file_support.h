#pragma once
// What the tests of whole-file writes share: a file put in place as given,
// and a file's whole text read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/atomic_file.h"
#include "../store/temp_folder.h"

namespace basetest {

inline void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string contents(const std::string& path) {
    const base::FileContents read = base::readWholeFile(path);
    EXPECT_TRUE(read.status.ok()) << read.status.reason;
    return read.text;
}

} // namespace basetest
