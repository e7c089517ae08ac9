#pragma once
// A machine laid out in a temporary folder the way Linux shows its serial
// devices: /sys/class/tty entries linking into /sys/devices, USB attributes on
// the adapter's folder, /dev nodes, /dev/serial/by-id and by-path links, and
// /proc entries of programs holding a device. QX530_SYSTEM_ROOT and
// XDG_CONFIG_HOME point into it while it lives and are put back after.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace linktest {

namespace fs = std::filesystem;

// Sets an environment variable and puts back what it found.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
private:
    const char* name_;
    std::optional<std::string> old_;
};

struct UsbAdapter {
    std::string kernelName;    // ttyUSB0, ttyACM0
    std::string usbPort;       // 1-1: where on the bus it sits
    std::string driver;        // ftdi_sio, pl2303, cdc_acm
    std::string vendorId;
    std::string productId;
    std::string serial;        // empty: the adapter reports none
    std::string product;
    std::string byId;          // empty: no by-id link
    std::string byPath;        // empty: no by-path link
};

inline UsbAdapter ftdiAdapter(const std::string& kernelName, const std::string& usbPort, const std::string& serial) {
    return {kernelName, usbPort, "ftdi_sio", "0403", "6001", serial, "FT232R",
            "usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0",
            "pci-0000:00:14.0-usb-0:" + usbPort.substr(2) + ":1.0-port0"};
}

class TestMachine {
public:
    TestMachine() {
        char pattern[] = "/tmp/qxlink-machine-XXXXXX";
        if (::mkdtemp(pattern)) root_ = pattern;
        fs::create_directories(root_ + "/sys/class/tty");
        fs::create_directories(root_ + "/dev");
        fs::create_directories(root_ + "/proc");
        rootEnv_.emplace("QX530_SYSTEM_ROOT", root_);
        configEnv_.emplace("XDG_CONFIG_HOME", root_ + "/home");
    }
    ~TestMachine() {
        configEnv_.reset();
        rootEnv_.reset();
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    const std::string& root() const { return root_; }
    std::string configDir() const { return root_ + "/home/VELDO/QX530RM2Config"; }
    std::string devicePath(const std::string& kernelName) const { return root_ + "/dev/" + kernelName; }

    // An on-board port; a placeholder has no UART behind it and its type reads 0.
    void addOnboard(int index, bool real = true) {
        const std::string name = "ttyS" + std::to_string(index);
        const std::string parent = real ? root_ + "/sys/devices/pnp0/00:0" + std::to_string(index)
                                        : root_ + "/sys/devices/platform/serial8250";
        const std::string classDir = addClassDevice(name, parent + "/tty/" + name, parent);
        write(classDir + "/type", real ? "4\n" : "0\n");
        link(root_ + "/sys/bus/pnp/drivers/serial", parent + "/driver");
        addNode(name);
    }

    // A tty without hardware behind it (virtual console, pty): no device entry.
    void addVirtual(const std::string& name) {
        fs::create_directories(root_ + "/sys/devices/virtual/tty/" + name);
        link(root_ + "/sys/devices/virtual/tty/" + name, root_ + "/sys/class/tty/" + name);
    }

    // A USB-serial converter (ttyUSB: the tty's device is the converter's port,
    // two levels below the USB device) or an ACM modem (ttyACM: the tty's device
    // is the interface, one level below).
    void plug(const UsbAdapter& adapter) {
        const std::string usbDevice = root_ + "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + adapter.usbPort;
        const std::string interface = usbDevice + "/" + adapter.usbPort + ":1.0";
        write(usbDevice + "/idVendor", adapter.vendorId + "\n");
        write(usbDevice + "/idProduct", adapter.productId + "\n");
        write(usbDevice + "/product", adapter.product + "\n");
        if (!adapter.serial.empty()) write(usbDevice + "/serial", adapter.serial + "\n");
        const bool acm = adapter.kernelName.rfind("ttyACM", 0) == 0;
        const std::string device = acm ? interface : interface + "/" + adapter.kernelName;
        addClassDevice(adapter.kernelName, device + "/tty/" + adapter.kernelName, device);
        link(root_ + "/sys/bus/usb-serial/drivers/" + adapter.driver, device + "/driver");
        addNode(adapter.kernelName);
        if (!adapter.byId.empty())
            link("../../" + adapter.kernelName, root_ + "/dev/serial/by-id/" + adapter.byId);
        if (!adapter.byPath.empty())
            link("../../" + adapter.kernelName, root_ + "/dev/serial/by-path/" + adapter.byPath);
    }

    // Takes everything of the adapter away, as the kernel and udev do.
    void unplug(const UsbAdapter& adapter) {
        std::error_code ec;
        fs::remove_all(root_ + "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + adapter.usbPort, ec);
        fs::remove(root_ + "/sys/class/tty/" + adapter.kernelName, ec);
        fs::remove(devicePath(adapter.kernelName), ec);
        if (!adapter.byId.empty()) fs::remove(root_ + "/dev/serial/by-id/" + adapter.byId, ec);
        if (!adapter.byPath.empty()) fs::remove(root_ + "/dev/serial/by-path/" + adapter.byPath, ec);
    }

    // Makes /dev/<name> a link to a real device (a pseudo-terminal), so that
    // the port can be opened through the map.
    void pointNodeAt(const std::string& kernelName, const std::string& realDevice) {
        std::error_code ec;
        fs::remove(devicePath(kernelName), ec);
        fs::create_symlink(realDevice, devicePath(kernelName));
    }

    // A process holding a device open: /proc/<pid>/comm and an fd link.
    void addHolder(int pid, const std::string& program, const std::string& device) {
        const std::string folder = root_ + "/proc/" + std::to_string(pid);
        write(folder + "/comm", program + "\n");
        fs::create_directories(folder + "/fd");
        fs::create_symlink(device, folder + "/fd/" + std::to_string(3 + holderFds_++));
    }

    static void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

private:
    // /sys/class/tty/<name> links to the class device, whose device entry
    // links back up to the hardware, both relative as the kernel makes them.
    std::string addClassDevice(const std::string& name, const std::string& classDevice, const std::string& hardware) {
        fs::create_directories(classDevice);
        write(classDevice + "/dev", "188:0\n");
        link(fs::relative(hardware, classDevice).string(), classDevice + "/device");
        link(fs::relative(classDevice, root_ + "/sys/class/tty").string(), root_ + "/sys/class/tty/" + name);
        return classDevice;
    }
    void addNode(const std::string& name) { write(devicePath(name), ""); }
    static void link(const std::string& target, const std::string& at) {
        fs::create_directories(fs::path(at).parent_path());
        std::error_code ec;
        fs::remove(at, ec);
        fs::create_symlink(target, at);
    }

    std::string root_;
    std::optional<ScopedEnv> rootEnv_;
    std::optional<ScopedEnv> configEnv_;
    int holderFds_ = 0;
};

}  // namespace linktest
