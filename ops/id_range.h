#pragma once
// The controller IDs a survey asks, as a person writes them: "01-99" (the
// default), a list "01,02,17", or a mix "01-20,A1,35-40". A range is decimal,
// two digits at each end; a listed ID is any two printable ASCII characters.
// The find address 00 is never asked: a range passes over it, and naming it
// alone is an error.
//
// Every item is two characters wide, or five for a range, so the text is cut
// by position rather than at each comma: an ID may be "A," or "-1" and the
// list still reads one way only ("A,,-1,01-05" is A, then -1, then 01 to 05).
// For the same reason nothing is trimmed: a space is a character an ID may hold.
#include <cstddef>
#include <string>
#include <vector>

namespace ops {

inline constexpr char DefaultIdRange[] = "01-99";

enum class IdRangeProblem {
    None,
    Empty,            // nothing given
    ShortItem,        // the text ends within an ID: fewer than two characters left
    NotAnId,          // a character that is not printable ASCII
    FindAddress,      // 00 named alone, or the range 00-00: it is the find address, never asked
    RangeNotDecimal,  // a range with an end that is not two decimal digits
    RangeBackwards,   // a range whose first end is above its last
    NoSeparator,      // after an item, something other than "," or the end
};

struct IdRangeResult {
    std::vector<std::string> ids;    // in the order given, each once
    IdRangeProblem problem = IdRangeProblem::None;
    std::size_t position = 0;        // 0-based offset in the text of what is at fault
    std::string item;                // the item at fault, as written (may be cut short)
    bool ok() const { return problem == IdRangeProblem::None; }
};

IdRangeResult parseIdRange(const std::string& text);

// An English sentence for a problem, for logs and tests; the person-facing
// words are chosen above the operations.
std::string idRangeProblemText(const IdRangeResult& result);

}  // namespace ops
