#pragma once
// The survey of one port shared by several controllers, each with its own ID
// (an RS-485 line of a building): the line setting at which anything answers
// the find, then every ID of a range asked once at that setting, and every
// controller that answered identified. It rests on a controller answering
// only requests addressed to its own ID or to the find address 00.
#include <string>
#include <vector>

#include "link/link.h"
#include "ops/sequences.h"

namespace ops {

// What the caller shows while the survey runs, and how it asks it to stop.
class SurveyObserver {
public:
    virtual ~SurveyObserver() = default;
    virtual void searchingSetting(int /*comNo*/, int /*settingNo*/) {}   // 1..12
    virtual void askingId(int /*idNo*/, int /*idCount*/, const std::string& /*id*/) {}   // 1..N
    virtual void identifying(const std::string& /*id*/) {}
    // Asked before every setting, every ID and every identification, and
    // while an open waits on the network.
    virtual bool stopRequested() { return false; }
};

// How the find was answered at the setting the survey went on at.
enum class FindAnswer {
    None,        // nothing at any setting: the survey ended there
    Clean,       // a valid reply: one controller answered, or one of several first
    Colliding,   // bytes that made no valid frame, and no clean reply at any setting:
                 // several controllers answered at once
};

struct SurveyedController {
    Place place;             // the port and the setting it answered at
    std::string id;          // the ID it answered to
    bool inRange = true;     // false: known only from the find's reply, its ID outside the range
    Identity identity;       // model, version, serial number and clock, or why not
};

struct Survey {
    int comNo = 0;
    FindAnswer find = FindAnswer::None;
    bool stopped = false;            // the observer asked to stop; what was found so far is kept
    Place place;                     // the setting the IDs were asked at
    std::string findReplyId;         // Clean: the ID in the find's reply
    PortTry tried;                   // None: what happened at the port, as the scan reports it
    std::vector<SurveyedController> controllers;   // each ID that answered, in the order asked
    std::vector<std::string> collidingIds;         // IDs whose request drew bytes that made no valid
                                                   // frame: more than one controller with that ID
};

// onlySetting 0..11 narrows the setting search to that one; -1 tries all
// twelve, a clean reply ending the search. The link's opener decides what
// comNo opens. A network connection is held for the whole survey.
Survey surveyPort(Link& link, int comNo, const std::vector<std::string>& ids, int onlySetting,
                  SurveyObserver& observer);

}  // namespace ops
