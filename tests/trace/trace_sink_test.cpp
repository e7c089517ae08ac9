// The trace sink: its file (made with its folder, appended to, a reason when it
// cannot be) and the logging category, silent unless enabled.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "trace/trace_format.h"
#include "trace/trace_sink.h"

namespace {

// Link time is always 4321 ms, so every header written with this clock reads 'link time 4.321'.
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

// The trace lines of a file, its headers left out.
std::vector<std::string> eventLines(const QString& path);

std::vector<std::string> fileLines(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives no lines, so the size checks fail rather than index an
    // empty vector.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    std::vector<std::string> lines;
    // split leaves an empty piece after the final newline; empty pieces are skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

std::vector<std::string> eventLines(const QString& path) {
    std::vector<std::string> lines;
    for (const std::string& line : fileLines(path))
        if (line.rfind("# ", 0) != 0) lines.push_back(line);
    return lines;
}

// What reached the message handler while it was installed.
struct Captured {
    std::string category;
    std::string text;
};
std::vector<Captured>& captured() {
    // Static, because a QtMessageHandler is a plain function pointer and cannot capture;
    // CategoryIsSilentUntilEnabled clears it before use.
    static std::vector<Captured> messages;
    return messages;
}
void capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
    // The context's category may be null; an empty name is stored then.
    captured().push_back({context.category ? context.category : "", text.toStdString()});
}

}  // namespace

TEST(TraceSink, FileGetsAHeaderAndEveryLineAndIsAppendedTo) {
    QTemporaryDir home;
    // Neither folder exists yet, so openFile has to make them.
    const QString path = home.path() + "/not/yet/trace.log";
    FixedClock clock;
    {
        TraceSink sink("qx530test", clock);
        ASSERT_EQ(sink.openFile(path.toStdString()), std::nullopt);
        EXPECT_TRUE(sink.fileOpen());
        // One line goes through the hook and one through write; both must reach the file.
        const TraceHook hook = sink.hook();
        hook(sentEvent(5000));
        sink.write(sentEvent(5010));
    }
    {
        // A second sink on the same path appends, putting its own header after the old lines:
        // header, 5000, 5010, header, 6000.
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
    // A plain file stands where the trace's folder should be, so the folder cannot be made and the
    // reason must name it.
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
    // The previous handler is put back before the checks, so their failures are reported as usual
    // and later tests are not captured.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    TraceSink sink("qx530test");
    // With no filter rules the category qx530.link stays off, so this first write reaches no
    // handler.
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

TEST(TraceSink, AFullFileIsRenamedOnceAndANewOneBegun) {
    QTemporaryDir home;
    const QString path = home.path() + "/trace.log";
    // Every ms from 100000 to 100590 formats as 100.xxx, so each line has this same length; the +1
    // is its newline.
    const auto lineBytes = static_cast<int64_t>(formatTraceLine(sentEvent(100000)).size() + 1);
    // Twenty lines per file, so 60 lines plus their headers pass the limit about three times.
    const int64_t limit = 20 * lineBytes;
    FixedClock clock;
    TraceSink sink("qx530test", clock);
    sink.setSizeLimit(limit);
    ASSERT_EQ(sink.openFile(path.toStdString()), std::nullopt);
    // Enough for three files' worth: the oldest is gone, the last two are kept.
    std::vector<std::string> written;
    for (uint32_t ms = 100000; written.size() < 60; ms += 10) {
        written.push_back(formatTraceLine(sentEvent(ms)));
        sink.write(sentEvent(ms));
    }

    // Hidden files are listed too, so a hidden leftover would also fail the comparison; only one
    // older file is kept.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"trace.log", "trace.log.1"}));
    const qint64 older = QFileInfo(path + ".1").size(), newest = QFileInfo(path).size();
    EXPECT_GE(older, limit);
    // The file is renamed only after it passes the limit, so it overshoots by at most one line,
    // with 200 bytes allowed for a header.
    EXPECT_LT(older, limit + lineBytes + 200) << "more than one line past the limit";
    EXPECT_LT(newest, limit);
    // The two files hold the newest lines, in order, none twice.
    std::vector<std::string> kept = eventLines(path + ".1");
    const std::vector<std::string> last = eventLines(path);
    kept.insert(kept.end(), last.begin(), last.end());
    ASSERT_FALSE(kept.empty());
    ASSERT_LE(kept.size(), written.size());
    // What survives must be exactly the last lines written, in order.
    EXPECT_EQ(kept, std::vector<std::string>(written.end() - static_cast<long>(kept.size()), written.end()));
    EXPECT_EQ(fileLines(path).front().rfind("# qx530test trace, ", 0), 0u) << "the new file has its header";
}

TEST(TraceSink, TwoWritersOfOneFileRotateItOnceAndTheOtherFollows) {
    QTemporaryDir home;
    const QString path = home.path() + "/trace.log";
    const auto lineBytes = static_cast<int64_t>(formatTraceLine(sentEvent(100000)).size() + 1);
    FixedClock clock;
    // Two sinks with different names write to one path, as two programs would.
    TraceSink window("qx530config", clock), tool("qx530ctl", clock);
    for (TraceSink* sink : {&window, &tool}) {
        // Room for the two headers and about ten lines, so that 16 lines fill it once.
        sink->setSizeLimit(12 * lineBytes);
        ASSERT_EQ(sink->openFile(path.toStdString()), std::nullopt);
    }
    // Taking turns, 16 lines in all: the one that fills the file renames it.
    std::vector<std::string> written;
    // The count after each push picks the writer: odd counts go to window, even ones to tool.
    for (uint32_t ms = 100000; written.size() < 16; ms += 10) {
        written.push_back(formatTraceLine(sentEvent(ms)));
        (written.size() % 2 ? window : tool).write(sentEvent(ms));
    }

    std::vector<std::string> all = eventLines(path + ".1");
    const std::vector<std::string> newest = eventLines(path);
    ASSERT_FALSE(newest.empty()) << "both writers went on in the renamed file";
    all.insert(all.end(), newest.begin(), newest.end());
    // With 16 lines and room for about 10, only one renaming happens, so the old and new files
    // together must hold every line exactly once, in order.
    EXPECT_EQ(all, written) << "a line lost, doubled or out of order";
    // Whichever renamed it began the new file; the other reopened it too.
    int headers = 0;
    for (const std::string& line : fileLines(path)) headers += line.rfind("# ", 0) == 0;
    // One header per sink: each reopened the new file and wrote its own.
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(window.filePath(), tool.filePath());
}
