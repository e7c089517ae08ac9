// qx530ctl runs --export FILE: the log of the auto tests written to a file.
#include "ctl/ctl_run.h"
#include "ctl/records_export.h"
#include "store/run_log.h"

namespace {

// Runs only exports the log.
std::shared_ptr<const VerbArguments> readRuns(CommandWords& words) {
    // With no words and no --export file given, the verb reports the export file as missing. It
    // never builds arguments, because the options carry all it needs, so the result is always
    // null.
    if (words.atMost(0) && words.options().exportFile.empty()) words.missing(UsageText::ExpectRunsExport);
    return nullptr;
}

class Runs final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& /*at*/) override;
};

}  // namespace

CtlStatus Runs::work(PlaceTask& /*at*/) {
    // Read problems are reported but do not stop the export. The runs that could be read are still
    // filtered and written, and a non-empty failure list turns the status into PortProblem
    // afterwards, even when the file was written.
    const store::RunsReading reading = store::readRuns();
    tellReadProblems(reading.skipped, reading.failures);
    const RecordFilter filter{options_.fromDate, options_.toDate, options_.serialFilter, options_.placeFilter};
    std::vector<store::AutoTestRun> chosen;
    for (const store::AutoTestRun& run : reading.runs)
        if (runMatches(run, filter)) chosen.push_back(run);
    const CtlStatus written = writeExport(runsExport(chosen, options_.exportFile), chosen.size(), reading.runs.size(),
                                          CtlText::RunsWritten);
    return reading.failures.empty() ? written : CtlStatus::PortProblem;
}

namespace verbs {

const Verb& runs() {
    static const VerbOf<Runs> verb({"runs", "",
                                    "--export FILE writes the log of the auto tests to FILE\n"
                                    "(.csv or .jsonl), narrowed as records --export",
                                    CtlReach::NoPort, {"--export", "--from", "--to", "--serial", "--place"}},
                                   readRuns);
    return verb;
}

}  // namespace verbs
