#pragma once
// Where the traffic trace goes: the logging category "qx530.link", off unless
// enabled (QT_LOGGING_RULES="qx530.link=true"), and, when asked, a file that
// a technician can send to support. One sink serves one or more links.
#include <QFile>
#include <QLoggingCategory>

#include <cstdint>
#include <optional>
#include <string>

#include "link/link.h"

Q_DECLARE_LOGGING_CATEGORY(linkTraceCategory)

class TraceSink {
public:
    // program names who wrote the file, in its header line; clock is the one
    // the traced links run on, so that the header ties their times to the
    // wall clock.
    explicit TraceSink(std::string program, LinkClock& clock = systemLinkClock());
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;

    // A file left on for hours stays within this size: once it reaches it, it
    // is renamed to FILE.1 (replacing an older one) and a new FILE is begun,
    // so a trace takes at most about twice the limit on disk.
    static constexpr int64_t DefaultSizeLimit = 4 * 1024 * 1024;

    // Appends to the file, making its folder when missing, after a header line
    // with the program and the local date and time. The system's reason when
    // the file cannot be opened; the category is written to either way.
    std::optional<std::string> openFile(const std::string& path);
    void setSizeLimit(int64_t bytes) { sizeLimit_ = bytes; }
    bool fileOpen() const { return file_.isOpen(); }
    std::string filePath() const { return file_.fileName().toStdString(); }

    // One line per event to the category and the file; the file is flushed at
    // every line, so that a killed program leaves its trace complete. Several
    // programs may write the same file: the one that finds it full renames it
    // under a lock beside it, and a writer whose file was renamed away opens
    // the new one before its next line.
    void write(const TraceEvent& event);
    // Whether a line written now goes anywhere: the category is on or a file
    // is open. Links on threads of their own need not post their events
    // otherwise.
    bool wanted() const { return file_.isOpen() || linkTraceCategory().isInfoEnabled(); }
    // For Link::setTraceHook; the sink must outlive the links it is given to.
    TraceHook hook();

private:
    void writeLine(const std::string& line);
    bool stillAtItsPath() const;   // false once the file was renamed away or removed
    void rotate();

    std::string program_;
    LinkClock& clock_;
    QFile file_;
    int64_t sizeLimit_ = DefaultSizeLimit;
};

// trace.log in the configuration folder (configDirectory()).
std::string defaultTraceFile(const std::string& configDir);
