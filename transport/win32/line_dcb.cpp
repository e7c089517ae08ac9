#include "transport/win32/line_dcb.h"

bool applyLineSetting(DCB& dcb, const LineSetting& setting) {
    if (setting.baud <= 0) return false;
    dcb.DCBlength = sizeof(DCB);
    // The driver decides which speeds it can make; SetCommState says so.
    dcb.BaudRate = static_cast<DWORD>(setting.baud);
    dcb.fBinary = TRUE;
    dcb.fParity = setting.evenParity ? TRUE : FALSE;
    dcb.Parity = setting.evenParity ? EVENPARITY : NOPARITY;
    dcb.ByteSize = 8;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    // With this set, a parity or framing error would stop every read and
    // write until the error was cleared; the CRC check rejects such a reply.
    dcb.fAbortOnError = FALSE;
    return true;
}
