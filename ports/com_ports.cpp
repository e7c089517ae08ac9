/*
 * Builds a new ComPortMap for each call, so numbers that could not be saved hold for that call
 * only.
 */
#include "ports/com_ports.h"

#include "ports/com_map.h"

std::string comDevicePath(int portNumber, const std::string& configDir) {
    return ComPortMap(configDir).devicePath(portNumber);
}
