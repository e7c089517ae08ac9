// The words of a journal that could not be used: every kind named and worded
// in each language, with the file and the system's words in their place.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "i18n/journal_failures.h"

namespace {

using store::JournalError;

}  // namespace

TEST(JournalFailures, EveryKindIsNamedAndWordedInEachLanguage) {
    const JournalError kinds[] = {JournalError::FolderNotMade, JournalError::NotRegularFile, JournalError::OpenFailed,
                                  JournalError::LockFailed,    JournalError::WriteFailed,    JournalError::FlushFailed,
                                  JournalError::Unreadable};
    std::set<std::string> names;
    for (const JournalError kind : kinds) {
        const std::string name = journalErrorName(kind);
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "each name once";
        EXPECT_EQ(name.rfind("journal-", 0), 0u);
        const store::JournalFailure failure{kind, "/data/records/records-2026-12.jsonl", "No space left on device"};
        std::set<std::string> texts;
        for (int language = 0; language < 3; ++language) {
            const std::string text = journalFailureText(failure, language);
            EXPECT_EQ(text.rfind(failure.path, 0), 0u) << text;
            EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
            EXPECT_TRUE(texts.insert(text).second) << "three languages, three texts: " << text;
        }
        // A record that was not kept was not acknowledged either, and the
        // text says so; a journal that cannot be read concerns no controller.
        const bool mentionsController = journalFailureText(failure, 0).find("controller") != std::string::npos;
        EXPECT_EQ(mentionsController, kind != JournalError::Unreadable);
    }
    EXPECT_EQ(journalFailureText({JournalError::WriteFailed, "f", ""}, 9), journalFailureText({JournalError::WriteFailed, "f", ""}, 0))
        << "an unknown language reads as English";
}

TEST(JournalFailures, ASkippedLineIsNamedByFileAndNumber) {
    EXPECT_EQ(skippedLineText({"records-2026-12.jsonl", 7, true}, 0),
              "records-2026-12.jsonl line 7: cut short, as by a crash; skipped");
    EXPECT_EQ(skippedLineText({"records-2026-12.jsonl", 3, false}, 0), "records-2026-12.jsonl line 3: not a record; skipped");
    EXPECT_EQ(skippedLineText({"r.jsonl", 7, true}, 1), "r.jsonl 第 7 行：不完整（可能因当机中断）；已略过");
}
