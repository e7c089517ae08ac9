#include "transport/port_holders.h"

// Windows does not tell which process holds a COM port: the scan finds no
// holder and says it is incomplete, so that availability is judged by a
// trial open.
HolderScan scanPortHolders(const std::vector<std::string>& /*devicePaths*/, const std::string& /*root*/) {
    HolderScan scan;
    scan.complete = false;
    return scan;
}
