// What the exports of records and runs share: the problems of the files read,
// and the export's file written in one step.
#include "base/atomic_file.h"
#include "ctl/ctl_run.h"
#include "i18n/journal_failures.h"

void CtlRun::tellReadProblems(const std::vector<store::SkippedLine>& skipped,
                              const std::vector<store::JournalFailure>& failures) {
    for (const store::SkippedLine& line : skipped) out_.problem(skippedLineText(line, language_));
    for (const store::JournalFailure& failure : failures) out_.problem(journalFailureText(failure, language_));
}

CtlStatus CtlRun::writeExport(const std::string& text, std::size_t count, std::size_t of, CtlText written) {
    const base::FileStatus status = base::writeFileAtomically(options_.exportFile, text);
    if (!status.ok()) {
        out_.problem("--export: " + status.reason);
        return CtlStatus::PortProblem;
    }
    CtlEvent event;
    event.text = ctlText(written, language_, {std::to_string(count), std::to_string(of), options_.exportFile});
    event.json.add("event", "export").add("success", true).add("count", static_cast<int>(count))
        .add("file", options_.exportFile);
    out_.print(event);
    return CtlStatus::Success;
}
