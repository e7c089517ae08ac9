#pragma once
// The reason beside a scan that found nothing, as the person reads it (the
// window's tooltip and accessible description, qx530ctl's summary): its lines
// in a fixed order, what to act on first, and the COM numbers that share a
// reason on one line ("COM1-2, COM4-16: no such port").
#include <QString>
#include <string>
#include <vector>

#include "ops/sequences.h"

// Why only one line setting was tried on every port.
enum class SettingLimit {
    None,
    BoxTicked,    // the window: the box beside "Baud Rate" is ticked
    LineOption,   // qx530ctl: --line
};

// What a scan that found nothing knows besides what happened at its ports.
struct ScanSummaryFacts {
    std::vector<ops::PortTry> ports;   // in the order tried; a number tried again shows its last failure
    bool stopped = false;
    SettingLimit limit = SettingLimit::None;
    std::string onlySetting;           // the one setting tried, with a limit
    std::vector<std::string> beyondReach;   // ports the system numbered above 16 ("COM17")
};

// Collects the lines; whoever adds one says its kind, and the kind alone
// decides where it goes. Lines of one kind keep the order they were added in.
class ScanReasonLines {
public:
    // The fixed order, first to last.
    enum class Kind {
        Stopped,       // the person stopped the scan
        Setup,         // the map of COM numbers keeps ports out of reach
        PortProblem,   // a port that exists and could not be used: permission, in use, ...
        SharedLine,    // replies that made no valid frame: several controllers on one line, and how to reach them
        OneSetting,    // only one line setting was tried, and how to try all twelve
        NoAnswer,      // ports that opened where nothing (or nothing sound) answered
        Missing,       // COM numbers with no device
    };

    void add(Kind kind, std::string line);
    // A line per reason, with the COM numbers that share it in front.
    void addPorts(const std::vector<ops::PortTry>& ports, int language);
    std::string text() const;   // lines joined by '\n'
    // A line the person can act on leads: a map to change, a port problem to
    // fix, a shared line to survey by ID, a setting limit to lift.
    bool leadsWithAction() const;

private:
    std::vector<std::pair<Kind, std::string>> lines_;
};

// Ports the system numbered above COM16 ("COM17"): that neither the window
// nor a scan reaches them, and the two ways to reach them. Empty for none.
std::string beyondReachText(const std::vector<std::string>& names, int language);

// "COM1-2, COM4-16": ascending runs of the numbers as given.
std::string comRanges(const std::vector<int>& numbers);

struct ScanSummary {
    QString text;
    bool leadsWithAction = false;   // worth showing at once
};
ScanSummary scanSummary(const ScanSummaryFacts& facts, int language);
inline QString scanSummaryText(const ScanSummaryFacts& facts, int language) { return scanSummary(facts, language).text; }
