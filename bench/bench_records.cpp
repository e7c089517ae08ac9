// Draining the records a controller holds with qx530ctl records, as a user
// runs it: the time per record against the fixed pauses of its cycle (two
// waits of 20 x 2 ms and the write pauses of the poll and of IB), and what
// keeping one record on the disk (append, fsync) costs on its own.
//   bench_records [N]   N records (default 1000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "ratio_report.h"
#include "store/record_journal.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    BenchFolder folder;
    setenv("XDG_DATA_HOME", folder.home().c_str(), 1);
    auto& controller = folder.add(3, 5);
    std::vector<std::string> records;
    for (int n = 0; n < count; ++n) {
        char record[40];
        std::snprintf(record, sizeof record, "%d-20240101%06d-%04d-%05d", n % 10, n, n % 10000, n);
        records.emplace_back(record);
    }
    controller.queuePollRecords(records);

    // What keeping one record costs by itself, in a journal of its own.
    store::RecordJournal journal(folder.home() + "/alone");
    store::ControllerRecord record;
    record.place = "COM3";
    record.fields = {"1", "20240101000000", "0007", "00042"};
    std::vector<double> keepMs;
    for (int i = 0; i < 200; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (journal.keep(record).failure.failed()) return 1;
        keepMs.push_back(1000 * secondsSince(start));
    }
    std::sort(keepMs.begin(), keepMs.end());

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);   // the figures alone on the bench's output
        execl(QX_CTL_PATH, QX_CTL_PATH, "--port", "3", "--id", "01", "records", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double wall = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || controller.acknowledgedRecords().size() != records.size()) {
        std::fprintf(stderr, "qx530ctl records did not drain the controller\n");
        return 1;
    }
    const double kept = static_cast<double>(store::readRecords(folder.home() + "/VELDO/QX530RM2Config/records").records.size());
    // Each record: 20 x 2 ms before the poll, 20 x 2 ms before IB, and the
    // write pauses of both exchanges; the last poll finds none.
    const double fixedPerRecordMs = 2 * 20 * 2 + 2 * ExchangeFixedMs;
    reportAgainstFloor("records: drain " + std::to_string(count) + ", time per record", 1000 * wall / kept,
                       fixedPerRecordMs, "ms");
    // The window keeps a record during the 20 x 2 ms wait before IB.
    reportRatio("records: keep one record on the disk, median", keepMs[keepMs.size() / 2], 20 * 2, "ms");
    return 0;
}
