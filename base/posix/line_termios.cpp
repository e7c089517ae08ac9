/*
 * Maps baud rates to termios speed constants through one fixed table, used both ways, and sets a
 * termios structure to raw mode with the parsed speed and parity.
 */
#include "base/line_termios.h"

namespace {

struct SpeedEntry {
    int baud;
    speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedFromBaud(int baud, speed_t& speed) {
    for (const auto& entry : kSpeeds) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

}  // namespace

bool applyLineSetting(termios& tio, const LineSetting& setting) {
    speed_t speed;
    // Returns before cfmakeraw, so an unlisted speed such as 14400 leaves tio untouched.
    if (!speedFromBaud(setting.baud, speed)) return false;

    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);

    // Clears size, both parity bits, two stop bits and hardware flow control, whatever the
    // structure held; PARENB without PARODD means even parity.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    if (setting.evenParity) tio.c_cflag |= PARENB;

    // XON/XOFF bytes then reach the reader as data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);

    // The descriptor is non-blocking and paced by poll(); with these an empty
    // read reports EAGAIN rather than an end of file.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return true;
}

int baudFromSpeed(speed_t speed) {
    for (const auto& entry : kSpeeds)
        if (entry.speed == speed) return entry.baud;
    return 0;
}
