/*
 * Gives each serial device the name its COM number is remembered by, and orders kernel names so
 * that digit runs compare as numbers.
 */
#include "ports/port_discovery.h"

#include <cctype>

std::string SerialDevice::identity() const {
    if (!byIdName.empty()) return byIdName;
    if (!byPathName.empty()) return byPathName;
    return kernelName;
}

// Walks both names together, comparing characters one by one and each pair of digit runs by value.
// In "ttyUSB2" against "ttyUSB10", the runs "2" and "10" differ in length, so the shorter is less.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i]));
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j]));
        if (digitA && digitB) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
            // Leading zeros aside, the longer run is the larger number.
            std::size_t startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == '0') ++startA;
            while (startB + 1 < endB && b[startB] == '0') ++startB;
            if (endA - startA != endB - startB) return endA - startA < endB - startB;
            const int order = a.compare(startA, endA - startA, b, startB, endB - startB);
            if (order != 0) return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one text runs out, the one with less left is less. "01" and "1" compare equal, since
    // each run keeps at least its last digit while zeros are trimmed.
    return a.size() - i < b.size() - j;
}
