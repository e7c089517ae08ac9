// The line settings on a Windows port's DCB.
#include <gtest/gtest.h>

#include <cstring>

#include "transport/win32/line_dcb.h"

namespace {

// A DCB with everything switched on that the link must switch off, and some
// fields the link has no business with.
DCB dcbFullOfOtherSettings() {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = 300;
    dcb.fBinary = FALSE;
    dcb.fParity = TRUE;
    dcb.Parity = ODDPARITY;
    dcb.ByteSize = 7;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutxCtsFlow = TRUE;
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDsrSensitivity = TRUE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fErrorChar = TRUE;
    dcb.fNull = TRUE;
    dcb.fAbortOnError = TRUE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 123;
    dcb.EofChar = 0x1A;
    return dcb;
}

}  // namespace

TEST(LineDcb, TableMapsOntoTheDcb) {
    for (int i = 0; i < LineSettingsCount; ++i) {
        SCOPED_TRACE(LineSettings[i]);
        const auto setting = parseLineSettings(LineSettings[i]);
        ASSERT_TRUE(setting);
        DCB dcb = dcbFullOfOtherSettings();
        ASSERT_TRUE(applyLineSetting(dcb, *setting));

        EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
        EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(setting->baud));
        EXPECT_EQ(dcb.fParity, setting->evenParity ? 1u : 0u);
        EXPECT_EQ(dcb.Parity, setting->evenParity ? EVENPARITY : NOPARITY);
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
        EXPECT_EQ(dcb.fBinary, 1u);
        // No flow control, modem status lines ignored, DTR and RTS raised.
        EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
        EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
        EXPECT_EQ(dcb.fDsrSensitivity, 0u);
        EXPECT_EQ(dcb.fOutX, 0u);
        EXPECT_EQ(dcb.fInX, 0u);
        EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
        EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
        // Every byte reaches the receive buffer as it came, and a line error
        // does not stop the port.
        EXPECT_EQ(dcb.fErrorChar, 0u);
        EXPECT_EQ(dcb.fNull, 0u);
        EXPECT_EQ(dcb.fAbortOnError, 0u);
        // Left as found.
        EXPECT_EQ(dcb.XonLim, 123);
        EXPECT_EQ(dcb.EofChar, 0x1A);
    }
}

TEST(LineDcb, NoSpeedLeavesTheDcbAlone) {
    DCB dcb = dcbFullOfOtherSettings();
    const DCB before = dcb;
    EXPECT_FALSE(applyLineSetting(dcb, LineSetting{0, true}));
    EXPECT_EQ(std::memcmp(&dcb, &before, sizeof(DCB)), 0);
}
