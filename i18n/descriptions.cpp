/*
 * Gives the screen-reader text for the status lamp, the input lamps and the lock box. Each text is
 * a row of three UTF-8 strings, and pick turns the chosen column into a QString. The input lamp
 * texts keep a %1 that arg fills with the input number.
 */
#include "i18n/descriptions.h"

#include <algorithm>

namespace {

// One row a text, one column a language.
using Texts = const char* const[3];

Texts NothingYet = {"red: no controller found yet", "红色：尚未找到控制器", "紅色：尚未找到控制器"};
Texts Busy = {"blinking red and yellow: an operation is running", "红黄闪烁：操作进行中",
              "紅黃閃爍：操作進行中"};
Texts Succeeded = {"yellow: the last operation succeeded", "黄色：上次操作成功", "黃色：上次操作成功"};
Texts Failed = {"red: the last operation failed", "红色：上次操作失败", "紅色：上次操作失敗"};
Texts InputOn = {"DI%1: on (yellow)", "DI%1：开（黄色）", "DI%1：開（黃色）"};
Texts InputOff = {"DI%1: off (white)", "DI%1：关（白色）", "DI%1：關（白色）"};
Texts Lock = {"Scan each port at the saved baud rate only", "扫描时每个串口只用已储存的通讯速度",
              "掃描時每個串口只用已儲存的通訊速度"};

// Clamps a language outside 0..2 to the nearest column, so -1 gives English and 5 gives
// traditional Chinese.
QString pick(Texts& texts, int language) { return QString::fromUtf8(texts[std::clamp(language, 0, 2)]); }

} // namespace

QString lampDescription(LampState state, int language) {
    switch (state) {
    case LampState::NothingYet: return pick(NothingYet, language);
    case LampState::Busy: return pick(Busy, language);
    case LampState::Succeeded: return pick(Succeeded, language);
    case LampState::Failed: return pick(Failed, language);
    }
    // Reached only for a value outside the four named states, and then the caller gets an empty
    // string.
    return QString();
}

QString inputLampDescription(int input, bool on, int language) {
    return pick(on ? InputOn : InputOff, language).arg(input);
}

QString lockDescription(int language) { return pick(Lock, language); }
