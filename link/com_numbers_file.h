#pragma once
// The file com-numbers in the configuration folder: the COM numbers given to
// serial devices, kept across runs.
#include <string>

#include "link/com_numbering.h"

enum class ComNumbersError {
    None,
    Damaged,      // could not be parsed: kept as com-numbers.bad, numbering starts afresh
    DamagedInPlace, // could not be parsed nor renamed: left alone, the numbers hold for this run only
    Unreadable,   // exists but could not be read: numbering starts afresh, the file is left alone
    NotSaved,     // the folder cannot be written: the numbers hold for this run only
};

struct ComNumbersStatus {
    ComNumbersError error = ComNumbersError::None;
    std::string reason;   // for the user, naming the file and the system's reason
    bool ok() const { return error == ComNumbersError::None; }
};

struct LoadedComNumbers {
    ComNumbers numbers;
    ComNumbersStatus status;
};

std::string comNumbersPath(const std::string& configDir);

// No file is an empty map. A file that cannot be parsed is renamed to
// com-numbers.bad at once (so that the next save cannot lose it) and the map
// is empty.
LoadedComNumbers loadComNumbers(const std::string& configDir);

// Replaces the file in one step (temporary file, flush, rename), creating the
// configuration folder when it is missing.
ComNumbersStatus saveComNumbers(const std::string& configDir, const ComNumbers& numbers);
