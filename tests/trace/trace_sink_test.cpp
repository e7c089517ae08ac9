// The trace sink: its file (made with its folder, appended to, a reason when it
// cannot be) and the logging category, silent unless enabled.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "link/trace_format.h"
#include "trace/trace_sink.h"

namespace {

class FixedClock final : public LinkClock {
public:
    uint32_t nowMs() override { return 4321; }
    void sleepMs(int) override {}
};

TraceEvent sentEvent(uint32_t ms) {
    TraceEvent event;
    event.kind = TraceEvent::Kind::Sent;
    event.ms = ms;
    event.comNo = 2;
    event.lineSetting = "9600,e,8,1";
    event.bytes = {0x01, '0', '0', 'A', 'C'};
    return event;
}

std::vector<std::string> fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

// What reached the message handler while it was installed.
struct Captured {
    std::string category;
    std::string text;
};
std::vector<Captured>& captured() {
    static std::vector<Captured> messages;
    return messages;
}
void capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
    captured().push_back({context.category ? context.category : "", text.toStdString()});
}

}  // namespace

TEST(TraceSink, FileGetsAHeaderAndEveryLineAndIsAppendedTo) {
    QTemporaryDir home;
    const QString path = home.path() + "/not/yet/trace.log";
    FixedClock clock;
    {
        TraceSink sink("qx530test", clock);
        ASSERT_EQ(sink.openFile(path.toStdString()), std::nullopt);
        EXPECT_TRUE(sink.fileOpen());
        const TraceHook hook = sink.hook();
        hook(sentEvent(5000));
        sink.write(sentEvent(5010));
    }
    {
        TraceSink again("qx530test", clock);
        ASSERT_EQ(again.openFile(path.toStdString()), std::nullopt);
        again.write(sentEvent(6000));
    }
    const auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("# qx530test trace, ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" local time = link time 4.321"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], formatTraceLine(sentEvent(5000)));
    EXPECT_EQ(lines[2], formatTraceLine(sentEvent(5010)));
    EXPECT_EQ(lines[3].rfind("# qx530test trace, ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], formatTraceLine(sentEvent(6000)));
}

TEST(TraceSink, AFileThatCannotBeMadeGivesItsReason) {
    QTemporaryDir home;
    QFile blocker(home.path() + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TraceSink sink("qx530test");
    const auto reason = sink.openFile((home.path() + "/plain/trace.log").toStdString());
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find("plain"), std::string::npos) << *reason;
    EXPECT_FALSE(sink.fileOpen());
    sink.write(sentEvent(1));   // the category alone, no crash
}

TEST(TraceSink, CategoryIsSilentUntilEnabled) {
    captured().clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    TraceSink sink("qx530test");
    QLoggingCategory::setFilterRules(QString());
    sink.write(sentEvent(100));
    QLoggingCategory::setFilterRules(QStringLiteral("qx530.link=true"));
    sink.write(sentEvent(200));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    ASSERT_EQ(captured().size(), 1u);
    EXPECT_EQ(captured()[0].category, "qx530.link");
    EXPECT_EQ(captured()[0].text, formatTraceLine(sentEvent(200)));
}
