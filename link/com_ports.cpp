/*
 * Maps a COM number to a device path through a ComPortMap built afresh from configDir on each
 * call.
 */
#include "link/com_ports.h"

#include "link/com_map.h"

std::string comDevicePath(int portNumber, const std::string& configDir) {
    return ComPortMap(configDir).devicePath(portNumber);
}
