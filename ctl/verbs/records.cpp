// qx530ctl records: the controller's stored records fetched, each kept in the
// journal before it is acknowledged; records --export: the journal written to
// a file, no controller touched.
#include <ctime>

#include "ctl/ctl_run.h"
#include "ctl/record_keeper.h"
#include "ctl/records_export.h"
#include "i18n/journal_failures.h"

namespace {

// Records has two paths: withoutPlace runs the export when --export is given, and otherwise work
// drains the records of the controller at each place.
class Records final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    // An export of the records reads the journal and talks to no controller.
    std::optional<CtlStatus> withoutPlace() override {
        // Without an export file this returns nothing, so the run goes on to the places and work.
        if (options_.exportFile.empty()) return std::nullopt;
        return exportRecords();
    }
    CtlStatus exportRecords();
    CtlStatus work(PlaceTask& at) override;
};

}  // namespace

CtlStatus Records::work(PlaceTask& at) {
    return withController(at, "records", Message::NotFound, [&](const std::string& id) {
        // Who the records come from, for the journal; a controller that does
        // not tell still hands its records over.
        const ops::Identity identity = ops::identifyController(at.link, at.where.place, id);
        const ops::Place& place = at.where.place;
        PortSession session(at.link);
        // The port is opened with the place's line setting before any record is drained; if it
        // will not open, a failed "records" event names the port and the run stops there.
        const LinkFailure open = session.open(place.comNo, place.lineSetting);
        if (open.failed()) {
            report(at, [this, where = at.where, open] {
                const std::string port = where.device.empty() ? std::to_string(where.place.comNo) : where.device;
                return resultEvent("records", false, message(Message::OpenCom) + " : " + port + " " + message(Message::Error),
                                   where, open);
            });
            return failed(at, open);
        }

        // The source tells the journal the port name, the line setting, the ID and the identity
        // reply, even when that reply identified nothing.
        RecordKeeper keeper(sourceOf(at.where.portName(), place.lineSetting, id, &identity));
        CrashPoint crash;
        // The crash seam gives the keeper and the hooks below the named points "before-ack" and
        // "after-ack" around each acknowledgement.
        keeper.setSeam(crash.seam());
        ops::WatchHooks hooks;
        keeper.attach(hooks);
        bool acknowledging = false;
        hooks.running = [&] {
            // A running call that follows a kept record passes the after-ack point once and clears
            // the flag, so later calls pass freely; it always returns true.
            if (acknowledging) crash.at("after-ack");
            acknowledging = false;
            return true;
        };
        // Each wait is count pauses of ms each on the link, so a count of 3 at 100 ms gives three
        // 100 ms pauses.
        hooks.wait = [&at](int count, int ms) {
            for (int i = 0; i < count; ++i) at.link.pause(ms);
        };
        // Outputs, inputs and raw records are ignored here; only kept records are reported.
        hooks.outputTicked = [](int) { return false; };
        hooks.inputsRead = [](const std::string&, const std::string&) {};
        hooks.recordRead = [](const std::string&) {};
        hooks.recordKept = [&] {
            // A record the keeper did not keep returns false before the crash point and the
            // report; the NotKept end is handled after the drain.
            if (!keeper.kept()) return false;
            crash.at("before-ack");
            acknowledging = true;
            // The last record and its repeat flag are copied now, because the keeper moves on to
            // the next record before the report is delivered.
            report(at, [this, where = at.where, record = keeper.last(), repeat = keeper.lastRepeats(), id] {
                CtlEvent event;
                event.text = record.time + "  " + where.name() + "  " + id + "  " + record.text +
                             (repeat ? "  " + ctlText(CtlText::RecordAgain, language_) : std::string());
                event.json.add("event", "record").add("time", record.time).add("id", id).add("record", record.text);
                if (where.device.empty()) event.json.add("com", where.place.comNo);
                else event.json.add("device", where.device);
                if (repeat) event.json.add("repeat", true);
                return event;
            });
            return true;
        };
        const ops::Drain drain = ops::drainRecords(at.link, id, hooks, options_.maxRecords);
        // The link's last failure is taken before the session is released and is used in the
        // report when the drain did not answer.
        const LinkFailure failure = at.link.lastFailure();
        session.release();

        const int kept = keeper.keptCount();
        const std::string file = keeper.file();
        // Only an Empty or Max end counts as answered; any other end is reported as a stop in
        // answering.
        const bool answered = drain.end == ops::DrainEnd::Empty || drain.end == ops::DrainEnd::Max;
        if (drain.end == ops::DrainEnd::NotKept) {
            const store::JournalFailure& notKept = keeper.failure();
            report(at, [this, where = at.where, notKept, kept] {
                // A count of exactly 1 takes the singular text; 0, 2 or more take the plural.
                const std::string text = ctlText(kept == 1 ? CtlText::RecordKeptNextNot : CtlText::RecordsKeptNextNot,
                                                 language_, {std::to_string(kept)});
                CtlEvent event = resultEvent("records", false, text, where, {});
                event.json.add("error", journalErrorName(notKept.error)).add("count", kept).add("file", notKept.path);
                return event;
            });
            at.deliver([this, where = at.where, notKept] {
                // The journal failure goes to standard error, prefixed with the place name only
                // when several places are run.
                out_.problem((where.several ? where.name() + ": " : std::string()) + journalFailureText(notKept, language_));
            });
            return CtlStatus::PortProblem;
        }
        report(at, [this, where = at.where, kept, file, answered, failure, end = drain.end] {
            std::string text =
                ctlText(kept == 1 ? CtlText::RecordKept : CtlText::RecordsKept, language_, {std::to_string(kept), file});
            if (end == ops::DrainEnd::Max) text += ctlText(CtlText::StoppedAtMax, language_);
            if (!answered) text += ctlText(CtlText::StoppedAnswering, language_);
            CtlEvent event = resultEvent("records", answered, text, where, failure);
            event.json.add("count", kept).add("file", file);
            return event;
        });
        return answered ? CtlStatus::Success : failed(at, failure);
    });
}

// The journal is read from the records folder, and its skipped entries and failures are told
// first.
CtlStatus Records::exportRecords() {
    const store::JournalReading reading = store::readRecords(store::recordsFolder());
    tellReadProblems(reading.skipped, reading.failures);
    // Records that match the dates, serial and place filters are kept in journal order, and
    // writeExport is given both the chosen count and the total read.
    const RecordFilter filter{options_.fromDate, options_.toDate, options_.serialFilter, options_.placeFilter};
    std::vector<store::ControllerRecord> chosen;
    for (const store::ControllerRecord& record : reading.records)
        if (recordMatches(record, filter)) chosen.push_back(record);
    const CtlStatus written = writeExport(recordsExport(chosen, options_.exportFile), chosen.size(),
                                          reading.records.size(), CtlText::RecordsWritten);
    // A failure while reading the journal makes the status PortProblem even when the file was
    // written.
    return reading.failures.empty() ? written : CtlStatus::PortProblem;
}

namespace verbs {

const Verb& records() {
    static const VerbOf<Records> verb({"records", "",
                                       "fetch the records the controller holds, each kept in the journal\n"
                                       "before it is acknowledged; --max N stops after N;\n"
                                       "--export FILE writes the journal to FILE (.csv or .jsonl),\n"
                                       "narrowed by --from, --to, --serial and --place",
                                       CtlReach::Places,
                                       {"--max", "--export", "--from", "--to", "--serial", "--place"}});
    return verb;
}

}  // namespace verbs
