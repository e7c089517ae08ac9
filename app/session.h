#pragma once
// What the window works on, without a widget in it: the stored settings as
// they are in memory, the controller the last scan found, whether a
// continuous test runs, the link to the controller on the clock the session
// was given, and where the tones go. The program makes one for its window; a
// test makes its own, with a fake clock and a scripted controller behind the
// link if it likes, and holds it beside the window. Used on the GUI thread
// only.
#include <functional>
#include <optional>
#include <string>

#include "link/link.h"
#include "ops/sequences.h"
#include "store/record_journal.h"
#include "store/run_log.h"
#include "store/settings.h"

// Plays a tone and returns when it has ended.
using ToneSink = std::function<void(int frequencyHz, int durationMs)>;

// A controller the scan found and identified: where it talks, its ID and
// what the identification read.
struct FoundController {
    ops::Place place;
    std::string id;
    ops::Identity identity;
};

class Session {
public:
    // The link paces itself by `clock`; the tones go to the sound device.
    explicit Session(LinkClock& clock = systemLinkClock());
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The stored settings (settings.reg in the configuration folder) as they
    // are in memory, and the language they name (0 English, 1 simplified,
    // 2 traditional Chinese).
    const store::StoredSettings& settings() const { return settings_; }
    int languageNo() const { return languageNo_; }
    // Where the controller was found last, as stored: the scan tries it first.
    ops::Place storedPlace() const;

    // The load at start-up: every stored setting. A load that stopped early
    // leaves the rest at defaults.
    void loadSettings();
    // Each change below is kept in memory and saved at once; the save keeps
    // every other stored value. Failures are silent: a store that cannot be
    // written is never shown, and the values in memory stay as they are.
    void storePlace(const ops::Place& place);
    void setCardId(const std::string& cardId);
    void selectLanguage(int number);
    // The controller talks at line setting `index` from the next operation
    // on: the place in memory only, the next successful scan stores it.
    void useLineSetting(int index);

    // The controller the last scan found; none before a scan, while one runs
    // and after one that did not identify it.
    const std::optional<FoundController>& controller() const { return controller_; }
    bool controllerFound() const { return controller_.has_value(); }
    void forgetController() { controller_.reset(); }
    void controllerFoundAt(FoundController found) { controller_ = std::move(found); }

    // Whether a continuous test runs; stopTest() asks it to stop.
    bool testRunning() const { return testRunning_; }
    void startTest() { testRunning_ = true; }
    void stopTest() { testRunning_ = false; }

    // Where the continuous tests keep the records the controller hands
    // over, and a test's hand in its appends (none: every step runs).
    std::string RecordsFolder = store::recordsFolder();
    store::AppendSeam RecordSeam;
    // Where each auto test leaves its line.
    std::string RunsFolder = store::runsFolder();

    Link& link() { return link_; }

    // The tones of the operations; a test records them instead.
    void Beep(int frequencyHz, int durationMs) const;
    void setToneSink(ToneSink sink);

private:
    store::StoredSettings settings_;
    int languageNo_ = 0;
    std::optional<FoundController> controller_;
    bool testRunning_ = false;
    Link link_;
    ToneSink tones_;
};
