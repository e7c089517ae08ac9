#pragma once
// The window's own captions, labels and prompts among the program's 44
// messages; the value is the message's number. What an operation reports is
// an ops Message (ops/messages.h), numbered in the same series.
enum class WindowText : int {
    Company = 0,
    Title = 1,
    ScanFirst = 2,
    CancelAutoTest = 3,
    Cancel = 4,
    AutoTest = 5,
    FactoryDefault = 6,
    FactoryTest = 7,
    QuickSetting = 8,
    TestCard = 9,
    Default = 10,
    BaudRate = 11,
    SetBaudRate = 12,
    Exit = 13,
    ScanController = 16,
    ModelAndId = 17,
    Version = 18,
    ScanCom = 19,
    SetDateTime = 23,
    AlarmTest = 26,
    SetAlarm = 27,
    AddReaderCard = 30,
    SetFactoryDefault = 33,
    SetModuleBaudRate = 36,
    Command = 39,
    TestCommand = 40,
    RecCommand = 43,
};

constexpr int messageNo(WindowText text) { return static_cast<int>(text); }
