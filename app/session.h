#pragma once
// What the window works on, without a widget in it: the stored settings as
// they are in memory, what the last scan found, whether a continuous test
// runs, the link to the controller on the clock the session was given, and
// where the tones go. The program makes one for its window; a test makes its
// own, with a fake clock and a scripted controller behind the link if it
// likes, and holds it beside the window. Used on the GUI thread only.
#include <functional>
#include <string>

#include "link/link.h"
#include "ops/sequences.h"
#include "store/record_journal.h"
#include "store/run_log.h"

// Plays a tone and returns when it has ended.
using ToneSink = std::function<void(int frequencyHz, int durationMs)>;

class Session {
public:
    // The link paces itself by `clock`; the tones go to the sound device.
    explicit Session(LinkClock& clock = systemLinkClock());
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The stored settings (settings.reg in the configuration folder).
    int ScanCommNo = 0;              // COM number of the last find; 0: none
    std::string ScanBaudRate;        // line-settings text used with ScanCommNo
    int ScanBaudRateNo = 0;          // its index 0..11
    std::string ScanCardID;          // mirror of edCardID
    std::string LanguageFlag;        // stored language text, kept as read
    int LanguageNo = 0;              // 0 English, 1 simplified, 2 traditional Chinese

    // What the last scan found, and the continuous test's run flag.
    bool ControllerFound = false;    // set only by a complete identification
    std::string ControllerID;        // two characters from the find reply
    bool TestRunning = false;        // a continuous test runs; clearing it stops it
    ops::Identity ControllerIdentity;   // what the last scan's identification read

    // Where the continuous tests keep the records the controller hands
    // over, and a test's hand in its appends (none: every step runs).
    std::string RecordsFolder = store::recordsFolder();
    store::AppendSeam RecordSeam;
    // Where each auto test leaves its line.
    std::string RunsFolder = store::runsFolder();

    // Where the controller was last found.
    ops::Place lastPlace() const { return ops::Place{ScanCommNo, ScanBaudRate, ScanBaudRateNo}; }

    // The load at start-up: every stored setting, LanguageNo derived from
    // LanguageFlag. A load that stopped early leaves the rest at defaults.
    void loadSettings();
    // The three saves; each keeps every other stored value. Failures are
    // silent: a store that cannot be written is never shown, and the values
    // in memory stay as they are.
    void SaveScanSettings() const;
    void SaveCardID() const;
    void SaveLanguage() const;
    // Language 0..2 chosen: LanguageNo and LanguageFlag set, and saved.
    void selectLanguage(int number);
    // The controller talks at line setting `index` from the next operation
    // on; kept in memory only, the next successful scan stores the place.
    void useLineSetting(int index);

    Link& link() { return link_; }

    // The tones of the operations; a test records them instead.
    void Beep(int frequencyHz, int durationMs) const;
    void setToneSink(ToneSink sink);

private:
    Link link_;
    ToneSink tones_;
};
