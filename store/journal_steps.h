#pragma once
// What the appends of every system share: the seam's failures and the bytes
// an append writes after the file's tail.
#include <optional>
#include <string>

#include "store/journal_file.h"

namespace store {

// The failure the seam asks for at this step, if any.
std::optional<JournalFailure> seamFailure(const AppendSeam& seam, AppendStep step, JournalError error,
                                          const std::string& path);

// The bytes to append: a line break closing a torn last line, the line made
// from the whole lines of the tail, and its line break. tail is the end of
// the file as read (the whole file when wholeFile).
std::string appendedBytes(std::string tail, bool wholeFile, const LineMaker& makeLine);

}  // namespace store
