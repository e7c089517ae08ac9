#include "trace/trace_sink.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "trace/trace_format.h"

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
    // A failed reopen leaves the file closed: the category still gets the lines.
    if (!stillAtItsPath()) (void)openFile(filePath());
    if (!file_.isOpen()) return;
    file_.write(line.data(), static_cast<qint64>(line.size()));
    file_.write("\n", 1);
    file_.flush();
    // The size of the file itself, other writers' lines included.
    if (file_.size() >= sizeLimit_) rotate();
}

bool TraceSink::stillAtItsPath() const {
#ifdef _WIN32
    // Windows renames no file another program holds open, so an open file
    // is never renamed away from under its writer.
    return true;
#else
    struct stat held {}, named {};
    if (::fstat(file_.handle(), &held) != 0 || ::stat(QFile::encodeName(file_.fileName()).constData(), &named) != 0)
        return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
#endif
}

void TraceSink::rotate() {
    const std::string path = filePath();
    QLockFile lock(QString::fromStdString(path + ".lock"));
    // Busy for that long: the next line tries again.
    if (!lock.tryLock(1000)) return;
    // Another writer may have rotated it while this one waited for the lock.
    if (stillAtItsPath() && QFileInfo(file_).size() >= sizeLimit_) {
        const QString name = file_.fileName(), older = name + ".1";
        // Windows renames no open file, so this writer lets go of it first.
        file_.close();
        const bool renamed = (!QFile::exists(older) || QFile::remove(older)) && QFile::rename(name, older);
        if (!renamed) {
            // Another program holds it (Windows): written on as it is, and
            // tried again at the next line.
            (void)file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
            return;
        }
    }
    (void)openFile(path);
}

std::string defaultTraceFile(const std::string& configDir) { return configDir + "/trace.log"; }
