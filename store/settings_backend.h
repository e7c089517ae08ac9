#pragma once
// Where the program's settings live, seen as one registry-like key of named
// values, each an integer or a text. The load and save rules (settings.h) are
// written once against this interface; each platform gives its own backend.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace store {

enum class StoreError {
    KeyMissing,     // open: the key does not exist (nothing was created)
    ValueMissing,   // read: no value of that name
    WrongType,      // read: the value holds the other type
    Unreadable,     // the store could not be read (or its folder not made)
    Unwritable,     // a write or the commit failed
};

struct StoreFailure {
    StoreError error;
    std::string reason;   // for a person: which key or value, and why
};

// A value, or the failure that kept it from being had.
template <typename T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(StoreFailure failure) : v_(std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return std::get<0>(v_); }
    T& value() & { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    // Only when !ok().
    const StoreFailure& failure() const { return std::get<1>(v_); }

private:
    std::variant<T, StoreFailure> v_;
};

struct Done {};
using Status = Result<Done>;

// One open key. Writes may be held until commit() (the file backend writes the
// whole file then) or take effect at once (a registry); either way a save
// calls commit() last and stops at the first failure.
class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    virtual bool valueExists(std::string_view name) const = 0;
    // The stored integer; WrongType for a text, ValueMissing when there is none.
    virtual Result<int32_t> readInteger(std::string_view name) const = 0;
    // The stored text up to its first NUL; WrongType for an integer.
    virtual Result<std::string> readString(std::string_view name) const = 0;
    // A value of the same name, of either type, is replaced.
    virtual Status writeInteger(std::string_view name, int32_t value) = 0;
    virtual Status writeString(std::string_view name, std::string_view text) = 0;
    virtual Status commit() = 0;
};

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // The key as it is stored; KeyMissing (or Unreadable) when there is none
    // to read. Never creates anything.
    virtual Result<std::unique_ptr<SettingsKey>> open() = 0;
    // The key to write into, created empty when missing.
    virtual Result<std::unique_ptr<SettingsKey>> openOrCreate() = 0;
};

} // namespace store
