// Scan: find the controller on COM1..COM16 at one of the twelve line settings
// (the remembered place first), then identify it.
#include "link/commands.h"
#include "link/line_settings.h"
#include "ops/attempts.h"

namespace ops {

namespace {

constexpr int FirstPort = 1, LastPort = 16;
constexpr int QuickTries = 3, TriesPerSetting = 2;

bool findReply(Link& link) { return replyHasLength(link, link.send(cmd::findController()), reply::AcFrameLength); }

// Up to `tries` finds on the open port; false also when a stop was asked for.
bool tryFind(Link& link, int tries, FindObserver& observer, FindResult& result) {
    for (int tryNo = 0; tryNo < tries; ++tryNo) {
        if (observer.stopRequested()) {
            result.stopped = true;
            return false;
        }
        if (findReply(link)) return true;
    }
    return false;
}

Place placeAt(int comNo, int index) { return Place{comNo, LineSettings[index], index}; }

}  // namespace

FindResult findController(Link& link, const FindInputs& inputs, FindObserver& observer) {
    FindResult result;
    const Place& remembered = inputs.remembered;

    // Quick try at the place of the last find.
    if (remembered.comNo > 0) {
        observer.settingSelected(remembered.lineIndex);
        PortSession port(link);
        if (!port.open(remembered.comNo, remembered.lineSetting).failed()) {
            observer.portOpened(remembered.comNo);
            if (tryFind(link, QuickTries, observer, result)) {
                result.found = result.quick = true;
                result.place = remembered;
            }
        }
    }

    // Full scan: every setting of a port before the next port, or only the
    // remembered setting when it is locked.
    for (int portNo = FirstPort; portNo <= LastPort && !result.found && !result.stopped; ++portNo) {
        PortTry portTry{portNo, {}};
        for (int setting = 0; setting < LineSettingsCount; ++setting) {
            const int index = inputs.lockSetting ? remembered.lineIndex : setting;
            if (observer.stopRequested()) {
                result.stopped = true;
                break;
            }
            observer.progress(portNo, index + 1);
            observer.settingSelected(index);
            PortSession port(link);
            const LinkFailure opened = port.open(portNo, LineSettings[index]);
            if (opened.failed()) {   // no such port, or held elsewhere: the next port
                portTry.failure = opened;
                break;
            }
            observer.portOpened(portNo);
            if (tryFind(link, TriesPerSetting, observer, result)) {
                result.found = true;
                result.place = placeAt(portNo, index);
            } else {
                portTry.failure = link.lastFailure();
            }
            port.release();
            if (result.found || result.stopped || inputs.lockSetting) break;
        }
        if (!result.found) result.ports.push_back(portTry);
    }

    if (result.found) result.controllerId = reply::controllerId(link.lastReply());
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

}  // namespace ops
