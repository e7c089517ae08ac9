#pragma once
// The messages an operation's outcome carries, for the window and qx530ctl to
// show in the user's language. The value is the message's number among the
// program's 44 messages; the window's own captions and labels are the others.
enum class Message : int {
    OpenCom = 14,
    Error = 15,
    InfoOk = 20,
    InfoError = 21,
    NotFound = 22,
    SetDateTimeOk = 24,
    SetDateTimeError = 25,
    SetAlarmOk = 28,
    SetAlarmError = 29,
    AddReaderCardOk = 31,
    AddReaderCardError = 32,
    SetFactoryDefaultOk = 34,
    SetFactoryDefaultError = 35,
    SetModuleBaudRateOk = 37,
    SetModuleBaudRateError = 38,
    TestCommandOk = 41,
    TestCommandError = 42,
};

constexpr int messageNo(Message message) { return static_cast<int>(message); }
