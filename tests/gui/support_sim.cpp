/*
 * Sets up simulated controllers in a test's configuration home, creates one shown window on
 * demand, and reads its lamp and status text. The destructor destroys the window before the
 * controllers, so the window never outlives the links it talks to.
 */
#include "support_sim.h"

#include <QLabel>
#include <QTimer>

#include "app/shape.h"

using guitest::ui;

SimBench::~SimBench() {
    window_.reset();
    controllers_.clear();
}

sim::SimController& SimBench::addController(int com, int setting, const std::string& id,
                                            const std::vector<std::string>& alsoOnLine) {
    sim::Options options;
    options.configDir = home_.folder().toStdString();
    options.comNumber = com;
    options.controllerId = id;
    options.settingIndex = setting;
    for (const std::string& other : alsoOnLine) {
        // Each extra controller on the same line starts from this controller's identity with its
        // own id and a serial built from it, so the id "7" gives serial "0009007".
        sim::Identity identity = options;
        identity.controllerId = other;
        identity.serial = "000900" + other;
        options.alsoOnLine.push_back(identity);
    }
    controllers_.push_back(std::make_unique<sim::SimController>(options));
    if (!controllers_.back()->start()) qFatal("simulated controller did not start");
    return *controllers_.back();
}

TfrmModule& SimBench::window() {
    // The window is created and shown on first use only.
    if (!window_) window_ = guitest::createWindow();
    return *window_;
}

void SimBench::scanAndForget() {
    // Only the way to a found controller, not what a test looks at: a scan
    // whose reply a loaded machine delayed past its time is made again.
    window().btnScanClick();
    // At most three scans in all before the test is stopped.
    for (int again = 0; again < 2 && !window().session().controllerFound(); ++again) window().btnScanClick();
    if (!window().session().controllerFound()) qFatal("the scan did not find the simulated controller");
    // Logs and tones are cleared so that a test sees only what happens after the controller is
    // found.
    for (auto& controller : controllers_) controller->clearLog();
    clearTones();
}

// Uses window_ without creating it, so window() must already have been called.
QColor SimBench::lamp() const { return ui(*window_).shComm->brushColor(); }

QString SimBench::status() const { return ui(*window_).pnMsg->text(); }

// The tick fires every 2 ms only while action runs the event loop; an action that never processes
// events gets no ticks.
void SimBench::whileRunning(const std::function<void()>& action, const std::function<void()>& tick) {
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start();
    action();
    timer.stop();
}

QStringList toList(const std::vector<std::string>& payloads) {
    QStringList list;
    for (const std::string& payload : payloads) list << QString::fromStdString(payload);
    return list;
}
