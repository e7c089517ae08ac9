// Scan: find the controller on COM1..COM16 at one of the twelve line settings
// (the remembered place first), then identify it.
#include "base/line_settings.h"
#include "link/commands.h"
#include "ops/attempts.h"
#include "ports/com_numbering.h"

namespace ops {

namespace {

constexpr int QuickTries = 3, TriesPerSetting = 2;

bool findReply(Link& link) { return replyHasLength(link, link.send(cmd::findController()), reply::AcFrameLength); }

// The last exchange brought bytes that made no valid frame: a frame whose CRC
// does not match, one without its structure, or bytes that never ended one.
bool replyGarbled(const Link& link) {
    switch (link.lastFailure().error) {
    case LinkError::BadCrc:
    case LinkError::WrongStructure:
    case LinkError::Overflow: return true;
    case LinkError::NoReply: return link.rxPos() > 0;
    default: return false;
    }
}

// Up to `tries` finds on the open port; false also when a stop was asked for.
// garbled is set when a try's reply made no valid frame.
bool tryFind(Link& link, int tries, FindObserver& observer, bool& stopped, bool& garbled) {
    for (int tryNo = 0; tryNo < tries; ++tryNo) {
        if (observer.stopRequested()) {
            stopped = true;
            return false;
        }
        if (findReply(link)) return true;
        garbled = garbled || replyGarbled(link);
    }
    return false;
}

Place placeAt(int comNo, int index) { return Place{comNo, LineSettings[index], index}; }

// The scan's stop also ends an open that waits on the network; the link's
// own stop check is given back afterwards.
class StopCheckGuard {
public:
    StopCheckGuard(Link& link, FindObserver& observer) : link_(link), saved_(link.stopCheck()) {
        link.setStopCheck([&observer] { return observer.stopRequested(); });
    }
    ~StopCheckGuard() { link_.setStopCheck(saved_); }
    StopCheckGuard(const StopCheckGuard&) = delete;
    StopCheckGuard& operator=(const StopCheckGuard&) = delete;

private:
    Link& link_;
    std::function<bool()> saved_;
};

}  // namespace

PlaceFind findAtPlace(Link& link, const Place& place, FindObserver& observer) {
    PlaceFind find;
    const StopCheckGuard stopCheck(link, observer);
    const ConnectionHold hold(link);
    observer.settingSelected(place.lineIndex);
    PortSession port(link);
    find.failure = port.open(place.comNo, place.lineSetting);
    if (find.failure.failed()) return find;
    observer.portOpened(place.comNo);
    bool garbled = false;   // the full scan of the port tells it
    find.found = tryFind(link, QuickTries, observer, find.stopped, garbled);
    if (find.found) {
        find.controllerId = reply::controllerId(link.lastReply());
        return find;
    }
    find.failure = link.lastFailure();
    if (!find.failure.failed()) find.failure.error = find.stopped ? LinkError::Stopped : LinkError::UnexpectedReply;
    find.failure.comNo = place.comNo;
    return find;
}

PortFind findOnPort(Link& link, int comNo, int onlySetting, FindObserver& observer) {
    PortFind find;
    const StopCheckGuard stopCheck(link, observer);
    // Every line setting of a network port over one connection: the server
    // is asked to change the line instead of being connected to anew.
    const ConnectionHold hold(link);
    find.tried.comNo = comNo;
    const bool locked = onlySetting >= 0 && onlySetting < LineSettingsCount;
    for (int setting = 0; setting < LineSettingsCount; ++setting) {
        const int index = locked ? onlySetting : setting;
        if (observer.stopRequested()) {
            find.stopped = true;
            break;
        }
        observer.progress(comNo, index + 1);
        observer.settingSelected(index);
        PortSession port(link);
        const LinkFailure opened = port.open(comNo, LineSettings[index]);
        if (opened.error == LinkError::Stopped) {
            find.stopped = true;
            break;
        }
        // A setting the port refuses is skipped with its reason kept, and
        // nothing is sent at it; any other failure ends the port (no such
        // port, held elsewhere, a server that cannot be reached).
        if (opened.failed()) {
            find.tried.failure = opened;
            if (opened.error == LinkError::LineSettingRefused && !locked) continue;
            break;
        }
        observer.portOpened(comNo);
        if (tryFind(link, TriesPerSetting, observer, find.stopped, find.tried.garbledReply)) {
            find.found = true;
            find.place = placeAt(comNo, index);
            find.controllerId = reply::controllerId(link.lastReply());
        } else {
            find.tried.failure = link.lastFailure();
        }
        // A port whose line setting is the device server's is tried at one
        // setting: the others would send the same bytes again.
        const std::string fixed = link.fixedLineSetting();
        if (!find.found && !fixed.empty()) link.traceNote("tried at one line setting only; " + fixed);
        port.release();
        if (find.found || find.stopped || locked || !fixed.empty()) break;
    }
    return find;
}

FindResult findController(Link& link, const FindInputs& inputs, FindObserver& observer) {
    FindResult result;
    const Place& remembered = inputs.remembered;
    // The quick try's connection serves the full scan when that starts at its port.
    const ConnectionHold hold(link);

    // Quick try at the place of the last find.
    if (remembered.comNo > 0) {
        const PlaceFind quick = findAtPlace(link, remembered, observer);
        result.stopped = quick.stopped;
        if (quick.found) {
            result.found = result.quick = true;
            result.place = remembered;
            result.controllerId = quick.controllerId;
        }
    }

    // Full scan: every setting of a port before the next port, or only the
    // remembered setting when it is locked.
    for (int portNo = FirstComNumber; portNo <= LastComNumber && !result.found && !result.stopped; ++portNo) {
        const PortFind port = findOnPort(link, portNo, inputs.lockSetting ? remembered.lineIndex : -1, observer);
        result.stopped = port.stopped;
        if (port.found) {
            result.found = true;
            result.place = port.place;
            result.controllerId = port.controllerId;
        } else {
            result.ports.push_back(port.tried);
        }
    }

    if (result.stopped) {
        link.noteFailure(LinkError::Stopped);
        link.traceNote("scan stopped by the user");
    }
    return result;
}

Identity identifyController(Link& link, const Place& place, const std::string& id) {
    IdentifyObserver unseen;
    return identifyController(link, place, id, unseen);
}

Identity identifyController(Link& link, const Place& place, const std::string& id, IdentifyObserver& observer) {
    Identity identity;
    const ConnectionHold hold(link);
    PortSession port(link);
    identity.failure = port.open(place.comNo, place.lineSetting);
    if (identity.failure.failed()) return identity;
    for (int attemptNo = 0; attemptNo < 2; ++attemptNo) {
        link.pause(100);
        if (!link.send(cmd::modelVersion(id)).ok()) continue;
        link.pause(100);
        identity.haveVersion = true;
        identity.model = reply::modelText(link.lastReply());
        identity.version = reply::versionText(link.lastReply());
        observer.versionRead(identity.model, identity.version);
        if (link.send(cmd::serialNumber(id)).ok()) {
            identity.haveSerial = true;
            identity.serial = reply::serialText(link.lastReply());
            observer.serialRead(identity.serial);
        }
        link.pause(100);
        if (link.send(cmd::readClock(id)).ok()) {
            identity.clock = reply::clockText(link.lastReply());
            identity.identified = true;
            observer.clockRead(identity.clock);
        }
        break;
    }
    identity.failure = identity.identified ? LinkFailure{} : link.lastFailure();
    return identity;
}

Scan scanController(Link& link, const FindInputs& inputs, ScanObserver& observer) {
    Scan scan;
    // The find and the identification over one network connection.
    const ConnectionHold hold(link);
    scan.find = findController(link, inputs, observer);
    if (!scan.find.found) return scan;
    if (!scan.find.quick) scan.placeToSave = scan.find.place;
    observer.found(scan);
    scan.identity = identifyController(link, scan.find.place, scan.find.controllerId, observer);
    return scan;
}

}  // namespace ops
