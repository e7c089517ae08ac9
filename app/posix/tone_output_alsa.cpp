#include "app/tone_output.h"

#include <alsa/asoundlib.h>

#include <cstdint>
#include <vector>

#include "app/beep.h"

namespace {

constexpr unsigned SampleRate = 48000;

// ALSA reports every failure on stderr by default; a machine without a sound
// device is normal here, so its messages are dropped.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

class PcmHandle {
public:
    PcmHandle() {
        static const bool quiet = (snd_lib_error_set_handler(silentAlsaError), true);
        (void)quiet;
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) pcm_ = nullptr;
    }
    ~PcmHandle() {
        if (pcm_) snd_pcm_close(pcm_);
    }
    PcmHandle(const PcmHandle&) = delete;
    PcmHandle& operator=(const PcmHandle&) = delete;
    snd_pcm_t* get() const { return pcm_; }

private:
    snd_pcm_t* pcm_ = nullptr;
};

} // namespace

// Plays a sine tone on the default ALSA device and waits until it has been heard.
bool playTone(int frequencyHz, int durationMs) {
    const std::vector<int16_t> samples = sineTone(frequencyHz, durationMs, int(SampleRate));
    PcmHandle pcm;
    if (!pcm.get()) return false;
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           SampleRate, 1, 100000) < 0)
        return false;
    std::size_t done = 0;
    while (done < samples.size()) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm.get(), samples.data() + done, samples.size() - done);
        if (n < 0) n = snd_pcm_recover(pcm.get(), int(n), 1);
        if (n < 0) return false;
        done += std::size_t(n);
    }
    return snd_pcm_drain(pcm.get()) >= 0;
}
