#include "app/beep.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "app/tone_output.h"

namespace {

constexpr double Amplitude = 0.4 * 32767;   // loud enough, never clipping

} // namespace

std::vector<int16_t> sineTone(int frequencyHz, int durationMs, int sampleRate) {
    if (frequencyHz <= 0 || durationMs <= 0 || sampleRate <= 0) return {};
    const std::size_t count = std::size_t(int64_t(sampleRate) * durationMs / 1000);
    std::vector<int16_t> samples(count);
    const double step = 2 * std::numbers::pi * frequencyHz / sampleRate;
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = int16_t(std::lround(Amplitude * std::sin(step * double(i))));
    return samples;
}

void Beep(int frequencyHz, int durationMs) {
    if (durationMs <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
    // A tone that could not be played, or an output that came back early,
    // still takes the whole time: the operations count on the pause.
    (void)playTone(frequencyHz, durationMs);
    std::this_thread::sleep_until(end);
}
