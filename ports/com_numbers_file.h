#pragma once
// The file com-numbers in the configuration folder: the COM numbers given to
// serial devices, kept across runs.
#include <string>

#include "ports/com_numbering.h"
#include "ports/config_file_problem.h"

// A problem with com-numbers, if any: ComNumbersDamaged, ComNumbersDamagedInPlace,
// ComNumbersUnreadable or ComNumbersNotSaved.
using ComNumbersStatus = ConfigFileProblem;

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
