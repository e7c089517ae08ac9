#include "trace/trace_sink.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "link/trace_format.h"

Q_LOGGING_CATEGORY(linkTraceCategory, "qx530.link", QtWarningMsg)

TraceSink::TraceSink(std::string program, LinkClock& clock) : program_(std::move(program)), clock_(clock) {}

std::optional<std::string> TraceSink::openFile(const std::string& path) {
    if (file_.isOpen()) file_.close();
    file_.setFileName(QString::fromStdString(path));
    const QString folder = QFileInfo(file_).absolutePath();
    if (!QDir().mkpath(folder)) return "cannot make the folder " + folder.toStdString();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return file_.errorString().toStdString();
    // The lines carry the link clock; the header ties it to the wall clock.
    const std::string linkTime = traceTimeText(clock_.nowMs());
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const std::string header = "# " + program_ + " trace, " + now.toStdString() + " local time = link time " +
                               linkTime;
    file_.write(header.data(), static_cast<qint64>(header.size()));
    file_.write("\n", 1);
    if (!file_.flush()) return file_.errorString().toStdString();
    return std::nullopt;
}

void TraceSink::write(const TraceEvent& event) { writeLine(formatTraceLine(event)); }

TraceHook TraceSink::hook() {
    return [this](const TraceEvent& event) { write(event); };
}

void TraceSink::writeLine(const std::string& line) {
    qCInfo(linkTraceCategory).noquote() << QString::fromStdString(line);
    if (!file_.isOpen()) return;
    file_.write(line.data(), static_cast<qint64>(line.size()));
    file_.write("\n", 1);
    file_.flush();
}

std::string defaultTraceFile(const std::string& configDir) { return configDir + "/trace.log"; }
