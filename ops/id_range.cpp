/*
 * Parses a person's list of controller IDs into the IDs to ask, or into the first problem together
 * with its offset and the text at fault. The text is walked by position: each item is a
 * two-character ID, optionally followed by '-' and a second ID to form a range, then either the
 * end or a comma. IDs are kept in first-seen order without repeats, and idRangeProblemText turns a
 * failed result into a sentence.
 */
#include "ops/id_range.h"

#include <algorithm>

#include "link/commands.h"
#include "link/controller_id.h"

namespace ops {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool decimal(const std::string& id) { return id.size() == 2 && isDigit(id[0]) && isDigit(id[1]); }
// Valid only once decimal() holds: "07" gives 7.
int valueOf(const std::string& id) { return (id[0] - '0') * 10 + (id[1] - '0'); }

// n is between 1 and 99 here, so 7 gives "07".
std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

IdRangeResult fault(IdRangeProblem problem, std::size_t position, std::string item) {
    IdRangeResult result;
    result.problem = problem;
    result.position = position;
    result.item = std::move(item);
    return result;
}

// Two characters at `at`, each of which an ID may hold; the fault otherwise.
IdRangeProblem idAt(const std::string& text, std::size_t at, std::string& id) {
    // at never passes the text's end here; substr then yields the one or zero characters left,
    // which is reported as ShortItem.
    id = text.substr(at, 2);
    if (id.size() < 2) return IdRangeProblem::ShortItem;
    return isControllerId(id) ? IdRangeProblem::None : IdRangeProblem::NotAnId;
}

}  // namespace

IdRangeResult parseIdRange(const std::string& text) {
    if (text.empty()) return fault(IdRangeProblem::Empty, 0, {});
    IdRangeResult result;
    const auto add = [&result](const std::string& id) {
        // A linear search keeps the first-seen order, and an ID repeated by overlapping ranges or
        // a second listing is dropped.
        if (std::find(result.ids.begin(), result.ids.end(), id) == result.ids.end()) result.ids.push_back(id);
    };
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = at;
        std::string first;
        if (const IdRangeProblem p = idAt(text, at, first); p != IdRangeProblem::None)
            return fault(p, start, first);
        at += 2;
        if (at < text.size() && text[at] == '-') {
            std::string last;
            if (const IdRangeProblem p = idAt(text, at + 1, last); p != IdRangeProblem::None)
                return fault(p, start, text.substr(start, 3 + last.size()));
            const std::string item = text.substr(start, 5);
            if (!decimal(first) || !decimal(last)) return fault(IdRangeProblem::RangeNotDecimal, start, item);
            if (valueOf(first) > valueOf(last)) return fault(IdRangeProblem::RangeBackwards, start, item);
            // 00-00 would ask nothing at all.
            if (valueOf(last) == 0) return fault(IdRangeProblem::FindAddress, start, item);
            // A range that starts at 00 begins at 01, so "00-03" adds 01, 02 and 03.
            for (int n = std::max(1, valueOf(first)); n <= valueOf(last); ++n) add(twoDigits(n));
            at += 3;
        } else {
            if (first == cmd::FindAddress) return fault(IdRangeProblem::FindAddress, start, first);
            add(first);
        }
        // Reached only after a whole item. A trailing comma loops back and fails as ShortItem with
        // an empty item: "01," fails at offset 3.
        if (at == text.size()) return result;
        // For example, "011" fails here at offset 2 with the item "1".
        if (text[at] != ',') return fault(IdRangeProblem::NoSeparator, at, text.substr(at, 1));
        ++at;
    }
}

std::string idRangeProblemText(const IdRangeResult& result) {
    // Offsets are shown counting from 1.
    const std::string where = " at character " + std::to_string(result.position + 1);
    const std::string item = "\"" + result.item + "\"";
    switch (result.problem) {
    case IdRangeProblem::None: return {};
    case IdRangeProblem::Empty: return "no IDs given: write a range such as 01-99 or a list such as 01,02,17";
    case IdRangeProblem::ShortItem: return item + where + ": an ID is two characters";
    case IdRangeProblem::NotAnId: return item + where + ": an ID is two printable ASCII characters";
    case IdRangeProblem::FindAddress: return item + where + ": 00 is the find address and is never asked";
    case IdRangeProblem::RangeNotDecimal: return item + where + ": a range runs between two decimal IDs, such as 01-99";
    case IdRangeProblem::RangeBackwards: return item + where + ": a range runs from the lower ID to the higher";
    case IdRangeProblem::NoSeparator:
        return item + where + ": IDs are two characters each, separated by commas";
    }
    return {};
}

}  // namespace ops
