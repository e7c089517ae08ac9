// qx530ctl's own lines in the three languages: every text takes all the
// values it is given, in every language, and the labelled lines put their
// values in one column however wide the label's script is.
#include <gtest/gtest.h>

#include "i18n/ctl_texts.h"

namespace {

// How many values each text takes.
struct Takes {
    CtlText text;
    int values;
};

// Each text is paired with how many of the five values it must show; the rest must stay out, so a
// count that is too high fails just as one that is too low does.
const Takes Texts[] = {
    {CtlText::NoPlaceSaved, 1},       {CtlText::TraceNotWritable, 2},  {CtlText::NotAsExpected, 0},
    {CtlText::ScanStopped, 1},        {CtlText::DiscoverStopped, 1},   {CtlText::NothingAnswered, 0},
    {CtlText::PlaceNotSaved, 1},      {CtlText::NowTalksAt, 1},        {CtlText::RunScanToSave, 0},
    {CtlText::EndedNotKept, 1},       {CtlText::EndedAfter, 2},        {CtlText::EndedBySignal, 2},
    {CtlText::EndedFailed, 1},        {CtlText::Inputs, 1},            {CtlText::Record, 1},
    {CtlText::RecordAgain, 0},        {CtlText::RecordKept, 2},        {CtlText::RecordsKept, 2},
    {CtlText::RecordKeptNextNot, 1},  {CtlText::RecordsKeptNextNot, 1}, {CtlText::StoppedAtMax, 0},
    {CtlText::StoppedAnswering, 0},   {CtlText::RecordsWritten, 3},    {CtlText::RunsWritten, 3},
    {CtlText::ControllerFound, 1},    {CtlText::ControllersFound, 1},  {CtlText::SurveySearching, 3},
    {CtlText::SurveyAsking, 5},       {CtlText::SurveyIdentifying, 2}, {CtlText::FindCollided, 2},
    {CtlText::IdCollided, 2},         {CtlText::SiteExists, 1},        {CtlText::SiteNotWritable, 2},
    {CtlText::SiteNothingFound, 1},   {CtlText::SiteStopped, 1},       {CtlText::SitePlaceWritten, 2},
    {CtlText::SitePlacesWritten, 2},
};

}  // namespace

TEST(CtlTexts, EveryTextTakesItsValuesInEveryLanguage) {
    for (const Takes& t : Texts) {
        // Five distinct markers are always passed, so a text that shows a value it should not
        // take, or drops one it should, is found by searching for that marker.
        const std::string english = ctlText(t.text, 0, {"<a>", "<b>", "<c>", "<d>", "<e>"});
        SCOPED_TRACE(english);
        EXPECT_FALSE(english.empty());
        for (int language : {0, 1, 2}) {
            const std::string text = ctlText(t.text, language, {"<a>", "<b>", "<c>", "<d>", "<e>"});
            // A '%' left in the text means a placeholder was not filled.
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
            const char* values[] = {"<a>", "<b>", "<c>", "<d>", "<e>"};
            for (int i = 0; i < 5; ++i) {
                // Value i must appear exactly when i is below the count. For example,
                // SurveyIdentifying takes 2, so "<a>" and "<b>" must appear and "<c>".."<e>" must
                // not.
                EXPECT_EQ(text.find(values[i]) != std::string::npos, i < t.values) << language << ": " << text;
            }
            if (language != 0) {
                // A translation equal to the English means the row was never translated.
                EXPECT_NE(text, english);
            }
        }
        // Any other number reads as English.
        EXPECT_EQ(ctlText(t.text, 7, {"<a>", "<b>", "<c>", "<d>", "<e>"}), english);
    }
}

TEST(CtlTexts, LabelledValuesStartInOneColumn) {
    const CtlField fields[] = {CtlField::Port,  CtlField::Id,   CtlField::Model,   CtlField::Version,
                               CtlField::Serial, CtlField::Clock, CtlField::Kind,  CtlField::Card,
                               CtlField::Request, CtlField::Reply};
    // After the newline, the label part "  model:    " is 2 + 6 + 4 = 12 columns, then the value.
    EXPECT_EQ(ctlFieldLine(CtlField::Model, "QX530RM-V3", 0), "\n  model:    QX530RM-V3");
    for (int language : {0, 1, 2}) {
        for (CtlField field : fields) {
            const std::string line = ctlFieldLine(field, "VALUE", language);
            SCOPED_TRACE(line);
            ASSERT_EQ(line.substr(line.size() - 5), "VALUE");
            // The newline at position 0 and the five-byte value are cut off; the label and padding
            // between them must fill 12 display columns in every language.
            EXPECT_EQ(displayWidth(line.substr(1, line.size() - 6)), 12u);
        }
    }
    // Each Han character and the full-width colon takes two columns, so three of them make 6,
    // although they are nine bytes.
    EXPECT_EQ(displayWidth("型号："), 6u);
    // ASCII counts one column per character: 16 characters, 16 columns.
    EXPECT_EQ(displayWidth("COM3 19200,e,8,1"), 16u);
}
