// The line-settings texts the controller knows, parsed.
#include <gtest/gtest.h>

#include "base/line_settings.h"

TEST(LineSettings, TableParsesToItsSpeedAndParity) {
    struct Expected {
        const char* text;
        int baud;
        bool even;
    };
    const Expected table[LineSettingsCount] = {
        {"4800,n,8,1", 4800, false},     {"4800,e,8,1", 4800, true},
        {"9600,n,8,1", 9600, false},     {"9600,e,8,1", 9600, true},
        {"19200,n,8,1", 19200, false},   {"19200,e,8,1", 19200, true},
        {"38400,n,8,1", 38400, false},   {"38400,e,8,1", 38400, true},
        {"57600,n,8,1", 57600, false},   {"57600,e,8,1", 57600, true},
        {"115200,n,8,1", 115200, false}, {"115200,e,8,1", 115200, true},
    };
    for (int i = 0; i < LineSettingsCount; ++i) {
        const auto& e = table[i];
        SCOPED_TRACE(e.text);
        EXPECT_STREQ(LineSettings[i], e.text);
        EXPECT_EQ(lineSettingIndex(e.text), i);
        const auto setting = parseLineSettings(e.text);
        ASSERT_TRUE(setting);
        EXPECT_EQ(setting->baud, e.baud);
        EXPECT_EQ(setting->evenParity, e.even);
    }
    EXPECT_EQ(lineSettingIndex("19200,e,8,1"), DefaultLineSettingIndex);
}

TEST(LineSettings, RejectedTexts) {
    for (const char* text : {"", "19200", "19200,e,8", "19200,o,8,1", "19200,E,8,1", "19200,n,7,1",
                             "19200,n,8,2", "19200,n,8,1,", " 19200,n,8,1", "19200 ,n,8,1", "-9600,n,8,1",
                             "+9600,n,8,1", "0,n,8,1", ",n,8,1", "fast,n,8,1", "99999999999,n,8,1",
                             "9600,,8,1", "9600;n;8;1"}) {
        EXPECT_FALSE(parseLineSettings(text)) << '"' << text << '"';
        EXPECT_EQ(lineSettingIndex(text), -1);
    }
}
