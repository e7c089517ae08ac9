#pragma once
// A fresh folder in the system's temporary folder for one test, removed with
// everything in it.
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>

namespace storetest {

class TempFolder {
public:
    TempFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::random_device random;
        // A name that is taken already belongs to someone else: try another.
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("qxstore-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, ec)) path_ = candidate.generic_string();
        }
    }
    ~TempFolder() {
        std::error_code ec;   // a leftover temporary folder must not fail the test run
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
