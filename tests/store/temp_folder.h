#pragma once
// A fresh folder under /tmp for one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace storetest {

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/qxstore-test-XXXXXX";
        if (::mkdtemp(name)) path_ = name;
    }
    ~TempFolder() {
        std::error_code ec;   // a leftover under /tmp must not fail the test run
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Every entry name in the folder, hidden ones included.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

} // namespace storetest
