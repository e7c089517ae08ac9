// The IDs a survey asks, as written: ranges, lists and mixes, and what is refused.
#include <gtest/gtest.h>

#include "ops/id_range.h"

namespace {

// Builds two-digit IDs from tens and units, so n = 7 gives "07" and n = 42 gives "42". This holds
// only for 0 to 99.
std::vector<std::string> decimal(int from, int to) {
    std::vector<std::string> ids;
    for (int n = from; n <= to; ++n) ids.push_back({static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)});
    return ids;
}

}  // namespace

// Items are cut every two characters, so "A,,-1,01-02" yields the IDs "A," and "-1". A repeated ID
// keeps only its first place. A range skips 00, but 00 alone or as a whole range is refused.
TEST(IdRange, AcceptedForms) {
    struct Case {
        const char* text;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {ops::DefaultIdRange, decimal(1, 99)},
        {"00-03", {"01", "02", "03"}},                      // a range passes over 00
        {"05-05", {"05"}},
        {"01,02,17", {"01", "02", "17"}},
        {"17,01-03,02,A1", {"17", "01", "02", "03", "A1"}},  // each once, in the order given
        {"A,,-1,01-02", {"A,", "-1", "01", "02"}},           // items are cut by width, not at commas
        {"--,  ,~~", {"--", "  ", "~~"}},
        {"0A", {"0A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ops::IdRangeResult result = ops::parseIdRange(c.text);
        ASSERT_TRUE(result.ok()) << ops::idRangeProblemText(result);
        EXPECT_EQ(result.ids, c.ids);
    }
}

// Every refusal leaves ids empty and reports the problem, the zero-based position where the
// offending item starts, and that item's text. For example, "01,02,3" gives ShortItem at 6 with
// item "3", and "01-05-09" gives NoSeparator at 5 with "-".
TEST(IdRange, RefusedFormsNameTheItemAndWhere) {
    struct Case {
        const char* text;
        ops::IdRangeProblem problem;
        std::size_t position;
        const char* item;
    };
    using P = ops::IdRangeProblem;
    const Case cases[] = {
        {"", P::Empty, 0, ""},
        {"1", P::ShortItem, 0, "1"},
        {"01,", P::ShortItem, 3, ""},
        {"01,02,3", P::ShortItem, 6, "3"},
        {"01-9", P::ShortItem, 0, "01-9"},
        {"01,\t2", P::NotAnId, 3, "\t2"},
        {"01,\xc3\xa9", P::NotAnId, 3, "\xc3\xa9"},
        {"00", P::FindAddress, 0, "00"},
        {"01,00,02", P::FindAddress, 3, "00"},
        {"01,00-00", P::FindAddress, 3, "00-00"},            // a range of nothing but 00
        {"A1-B2", P::RangeNotDecimal, 0, "A1-B2"},
        {"01-9A", P::RangeNotDecimal, 0, "01-9A"},
        {"20-10", P::RangeBackwards, 0, "20-10"},
        {"01 02", P::NoSeparator, 2, " "},
        {"01-05-09", P::NoSeparator, 5, "-"},
        {"01, 02", P::NoSeparator, 5, "2"},                  // " 0" is an ID; then "2" where "," belongs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ops::IdRangeResult result = ops::parseIdRange(c.text);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.ids.empty());
        EXPECT_EQ(result.problem, c.problem);
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(result.item, c.item);
        // Every problem kind must also have wording that can be shown.
        EXPECT_FALSE(ops::idRangeProblemText(result).empty());
    }
}
