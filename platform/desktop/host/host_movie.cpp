/*
 * Plays a movie file into a window with FFmpeg and OpenGL. Open picks a video stream (not an
 * attached cover picture) and an audio stream and opens their decoders, routing sound through a
 * resampler into a MovieSound attached to the shared audio output. Play starts a worker thread
 * that runs Decode: it reads packets, scales video frames into RGBA Pictures queued under
 * MovieState's lock, and queues resampled sound in MovieSound. Both queues are bounded, so the
 * worker blocks while it is ahead. On the main thread, PositionMs runs a steady clock, and Update
 * takes the due pictures and Draws the newest, but only after PutDestination has been called.
 */
#include "platform/desktop/host/host_movie.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "platform/desktop/host/host_ffmpeg.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/convert.h"
#include "platform/desktop/host/host_audio_output.h"
#include "platform/host_file.h"
#include "platform/desktop/host/host_gl.h"

namespace corvane::host {

namespace {

// Decoded pictures waiting to be shown; the worker waits while this many are queued.
constexpr std::size_t kQueuedPictures = 4;
// Decoded sound waiting to be heard, in seconds, before the worker waits.
constexpr double kQueuedSoundSeconds = 1.0;

// The scaler writes whole vectors, past the end of a row and of the picture: its
// rows start on this alignment and the buffer has this much room behind the last.
constexpr std::size_t kScalerAlign = 64;

// One decoded frame in RGBA, with its presentation time in milliseconds from the stream's start.
struct Picture {
    double timeMs = 0;
    std::vector<std::uint8_t> storage;
    std::uint8_t* rgba = nullptr;  // the first row, aligned, inside `storage`
    int stride = 0;                // bytes from one row to the next

    void Allocate(int width, int height) {
        // The stride is width * 4 rounded up to kScalerAlign; for example, width 100 gives 400
        // bytes, rounded up to 448.
        stride = static_cast<int>((static_cast<std::size_t>(width) * 4 + kScalerAlign - 1) / kScalerAlign * kScalerAlign);
        // The extra 3 * kScalerAlign covers up to 63 bytes lost when aligning the start, plus the
        // room the scaler writes behind the last row.
        storage.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + 3 * kScalerAlign, 0);
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        // Moves forward to the next multiple of 64; the outer modulo makes the offset 0 when the
        // data is already aligned. For example, an address ending in 40 gets an offset of 24.
        rgba = storage.data() + (kScalerAlign - address % kScalerAlign) % kScalerAlign;
    }
};

using Clock = std::chrono::steady_clock;

// The movie's own sound stream, added to the output beside the music.
class MovieSound : public AudioSource {
public:
    // Adds up to frames * 2 interleaved stereo samples, scaled from int16 to -1..1. If fewer
    // samples are queued, the rest of the accumulator is left as it is. While not playing, nothing
    // is consumed, so the queued sound waits.
    void MixInto(double* accumulator, std::uint32_t frames, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!playing_) return;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames) * 2, samples_.size());
        for (std::size_t i = 0; i < n; ++i) {
            accumulator[i] += samples_.front() / 32768.0;
            samples_.pop_front();
        }
    }
    void Queue(const std::int16_t* samples, std::size_t count) {
        std::lock_guard<std::mutex> hold(lock_);
        samples_.insert(samples_.end(), samples, samples + count);
    }
    // Counts int16 samples, not frames; ReceiveAudio compares it with rate * 2 * seconds.
    std::size_t Queued() {
        std::lock_guard<std::mutex> hold(lock_);
        return samples_.size();
    }
    void SetPlaying(bool playing) {
        std::lock_guard<std::mutex> hold(lock_);
        playing_ = playing;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        samples_.clear();
    }

private:
    std::mutex lock_;
    std::deque<std::int16_t> samples_;
    bool playing_ = false;
};

}  // namespace

// Holds every FFmpeg object of one movie, owned by MoviePlayer. The worker thread holds a
// reference to it, so StopWorker must finish before any member is freed.
struct MovieState {
    WindowHandle parent = kNoWindow;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t lengthMs = 0;
    std::unique_ptr<MovieSound> sound;
    // The rate of the shared audio output, which the resampler converts to.
    int soundRate = 0;

    // Shared with the worker.
    std::thread worker;
    std::mutex lock;
    std::condition_variable wake;
    bool stopRequested = false;
    // Kept at most kQueuedPictures long by the worker's wait. Update pops from it and then
    // notifies `wake`.
    std::deque<Picture> pictures;

    // The playback clock (main thread).
    bool playing = false;
    Clock::time_point playStart;
    // The position at the moment Play last started; elapsed time is added to it.
    double startPositionMs = 0;
    // The position held while stopped; Play resumes from it and SeekToStart zeroes it.
    double stoppedPositionMs = 0;

    // The picture on the screen (main thread).
    Rect destination;
    bool placed = false;
    GLuint texture = 0;
    Picture current;
    // Counts the Draw calls that got as far as the buffer swap.
    std::int32_t framesShown = 0;

    ~MovieState();
    void StopWorker();
    void Decode();
    void ReceiveVideo(AVFrame* frame);
    void ReceiveAudio(AVFrame* frame);
    bool StopRequested() {
        std::lock_guard<std::mutex> hold(lock);
        return stopRequested;
    }
    double TimeOf(const AVFrame* frame, int streamIndex) const;
    void Draw();
};

namespace {

// Null when there is no decoder for the codec or it fails to open; a context that fails is freed.
// pkt_timebase gives the decoder the unit of the packet timestamps.
AVCodecContext* OpenDecoder(AVFormatContext* format, int index) {
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = Ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = Ff().avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    context->pkt_timebase = stream->time_base;
    if (Ff().avcodec_parameters_to_context(context, stream->codecpar) < 0 || Ff().avcodec_open2(context, codec, nullptr) < 0) {
        Ff().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// The movie's sound goes to the shared output as a stream of its own.
bool OpenSound(MovieState& s) {
    // Paired with ReleaseAudioOutput, both in the failure path below and in ~MovieState.
    if (!AcquireAudioOutput()) return false;
    s.soundRate = AudioOutputRate();
    // A layout with unspecified order is replaced by the default layout for the same channel
    // count, so that the resampler has a usable input.
    if (s.audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        Ff().av_channel_layout_default(&s.audio->ch_layout, s.audio->ch_layout.nb_channels);
    AVChannelLayout stereo{};
    Ff().av_channel_layout_default(&stereo, 2);
    // Converts the decoder's layout, sample format and rate to interleaved stereo int16 at the
    // output rate.
    const bool ready = Ff().swr_alloc_set_opts2(&s.resampler, &stereo, AV_SAMPLE_FMT_S16, s.soundRate,
                                           &s.audio->ch_layout, s.audio->sample_fmt, s.audio->sample_rate, 0,
                                           nullptr) >= 0 &&
                       Ff().swr_init(s.resampler) >= 0;
    // The temporary stereo layout is released whether or not the resampler was set up.
    Ff().av_channel_layout_uninit(&stereo);
    if (!ready) {
        Ff().swr_free(&s.resampler);
        ReleaseAudioOutput();
        return false;
    }
    s.sound = std::make_unique<MovieSound>();
    AttachAudioSource(s.sound.get());
    return true;
}

}  // namespace

// StopWorker runs first because the worker uses the format and decoders. The sound is detached
// before the unique_ptr destroys it. The texture is deleted only while a GL context is current.
MovieState::~MovieState() {
    StopWorker();
    if (sound) {
        DetachAudioSource(sound.get());
        ReleaseAudioOutput();
    }
    if (texture != 0 && CurrentContext() != kNoContext) glDeleteTextures(1, &texture);
    Ff().sws_freeContext(scaler);
    Ff().swr_free(&resampler);
    Ff().avcodec_free_context(&video);
    Ff().avcodec_free_context(&audio);
    Ff().avformat_close_input(&format);
}

// Wakes both of the worker's waits: the picture-queue wait and the 10 ms sound wait. After the
// join, the flag is cleared so that a later worker can run.
void MovieState::StopWorker() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopRequested = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> hold(lock);
    stopRequested = false;
}

// Returns -1 when the frame has no timestamp. For example, pts 3003 with start 0 and time base
// 1/30000 gives 100.1 ms.
double MovieState::TimeOf(const AVFrame* frame, int streamIndex) const {
    const AVStream* stream = format->streams[streamIndex];
    std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return -1;
    if (stream->start_time != AV_NOPTS_VALUE) pts -= stream->start_time;
    return static_cast<double>(pts) * av_q2d(stream->time_base) * 1000.0;
}

void MovieState::ReceiveVideo(AVFrame* frame) {
    // Takes every frame the decoder has ready; the loop ends when receive reports that it needs
    // more input or has reached the end.
    while (Ff().avcodec_receive_frame(video, frame) == 0) {
        // The cached context is reused while the frame's size and format stay the same. Output is
        // always the width and height fixed by Open. A frame is dropped when no scaler can be
        // made.
        scaler = Ff().sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler) {
            Picture p;
            p.timeMs = TimeOf(frame, videoIndex);
            p.Allocate(width, height);
            std::uint8_t* planes[4] = {p.rgba, nullptr, nullptr, nullptr};
            const int strides[4] = {p.stride, 0, 0, 0};
            // Scaling happens before the lock is taken, so the main thread is not held up by it.
            Ff().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            std::unique_lock<std::mutex> hold(lock);
            // Waits for room in the queue; Update notifies after popping, and StopWorker notifies
            // after setting the flag.
            wake.wait(hold, [&] { return stopRequested || pictures.size() < kQueuedPictures; });
            if (stopRequested) {
                Ff().av_frame_unref(frame);
                return;
            }
            // A picture without a time follows the one before it.
            if (p.timeMs < 0) p.timeMs = pictures.empty() ? 0 : pictures.back().timeMs;
            pictures.push_back(std::move(p));
        }
        Ff().av_frame_unref(frame);
    }
}

void MovieState::ReceiveAudio(AVFrame* frame) {
    while (Ff().avcodec_receive_frame(audio, frame) == 0) {
        if (resampler && sound) {
            // An upper bound on the output frames for this input plus what the resampler has
            // buffered.
            const int room = Ff().swr_get_out_samples(resampler, frame->nb_samples);
            if (room > 0) {
                // Two int16 samples per frame, for stereo.
                std::vector<std::int16_t> out(static_cast<std::size_t>(room) * 2);
                std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
                const int got = Ff().swr_convert(resampler, planes, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                            frame->nb_samples);
                if (got > 0) sound->Queue(out.data(), static_cast<std::size_t>(got) * 2);
            }
            // Sound is decoded no further ahead than it is needed.
            const double ahead = static_cast<double>(soundRate) * 2 * kQueuedSoundSeconds;
            // Polls every 10 ms because MixInto drains the queue without notifying. At 48000 Hz
            // the limit is 96000 samples. The loop breaks out when a stop is requested.
            while (static_cast<double>(sound->Queued()) > ahead) {
                std::unique_lock<std::mutex> hold(lock);
                if (wake.wait_for(hold, std::chrono::milliseconds(10), [&] { return stopRequested; })) break;
            }
        }
        Ff().av_frame_unref(frame);
    }
}

// Runs on the worker thread until the file ends or a stop is requested. Packets of other streams
// are discarded.
void MovieState::Decode() {
    AVPacket* packet = Ff().av_packet_alloc();
    AVFrame* frame = Ff().av_frame_alloc();
    if (!packet || !frame) {
        Ff().av_packet_free(&packet);
        Ff().av_frame_free(&frame);
        return;
    }
    while (!StopRequested()) {
        // A read failure is treated as the end of the file: a null packet drains each decoder.
        // Afterwards the finished thread stays joinable, so Play does not start a second worker.
        if (Ff().av_read_frame(format, packet) < 0) {
            // The end: what the decoders still hold comes out.
            if (video) {
                Ff().avcodec_send_packet(video, nullptr);
                ReceiveVideo(frame);
            }
            if (audio) {
                Ff().avcodec_send_packet(audio, nullptr);
                ReceiveAudio(frame);
            }
            break;
        }
        if (video && packet->stream_index == videoIndex) {
            if (Ff().avcodec_send_packet(video, packet) >= 0) ReceiveVideo(frame);
        } else if (audio && packet->stream_index == audioIndex) {
            if (Ff().avcodec_send_packet(audio, packet) >= 0) ReceiveAudio(frame);
        }
        Ff().av_packet_unref(packet);
    }
    Ff().av_packet_free(&packet);
    Ff().av_frame_free(&frame);
}

// Draws in pixel coordinates with the origin at the top left (glOrtho with bottom ch and top 0).
// It clears the window to black, uploads the current picture, draws it over `destination`, and
// restores all saved GL state before the swap. It returns without drawing when there is no context
// or no window rect.
void MovieState::Draw() {
    Rect client;
    if (CurrentContext() == kNoContext || !GetWindowRect(parent, client)) return;
    const int cw = client.Width();
    const int ch = client.Height();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, cw, ch, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, cw, ch);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The bands beside the picture are black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (texture == 0) glGenTextures(1, &texture);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length in pixels makes GL skip the stride padding; a stride of 448 gives 112 pixels,
    // of which width 100 are used.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, current.stride / 4);
    // The whole picture is uploaded again on each Draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, current.rgba);
    glPopClientAttrib();
    const auto l = static_cast<GLfloat>(destination.left);
    const auto t = static_cast<GLfloat>(destination.top);
    const auto r = static_cast<GLfloat>(destination.right);
    const auto b = static_cast<GLfloat>(destination.bottom);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // Texture row 0 is the first row in memory and is placed at the top, so the picture appears
    // upright under this projection.
    glTexCoord2f(0, 0);
    glVertex2f(l, t);
    glTexCoord2f(1, 0);
    glVertex2f(r, t);
    glTexCoord2f(1, 1);
    glVertex2f(r, b);
    glTexCoord2f(0, 1);
    glVertex2f(l, b);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    SwapBuffers(parent);
    ++framesShown;
}

// Null for a missing name, a handle that is not a window, missing FFmpeg, a file that cannot be
// opened, or no usable stream. On an early return, ~MovieState frees whatever was already opened.
std::unique_ptr<MoviePlayer> MoviePlayer::Open(WindowHandle parent, const char* fileName) {
    if (!fileName || !IsWindow(parent)) return nullptr;
    // Without FFmpeg's libraries no movie plays (the loader says which one is missing).
    if (!LoadFfmpeg()) return nullptr;
    // FFmpeg's log level is set only once per process.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Ff().av_log_set_level(AV_LOG_ERROR); });
    auto s = std::make_unique<MovieState>();
    s->parent = parent;
    if (Ff().avformat_open_input(&s->format, NativeFileName(fileName).c_str(), nullptr, nullptr) < 0) return nullptr;
    if (Ff().avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;

    const int v = Ff().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A cover picture of a sound file is no movie picture.
    if (v >= 0 && !(s->format->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        s->video = OpenDecoder(s->format, v);
        // A video stream whose decoder reports no size is dropped.
        if (s->video && s->video->width > 0 && s->video->height > 0) {
            s->videoIndex = v;
            s->width = s->video->width;
            s->height = s->video->height;
        } else {
            Ff().avcodec_free_context(&s->video);
        }
    }
    // Passes the video stream as the related stream, so the audio that goes with it is preferred;
    // a negative v means there is no relation.
    const int a = Ff().av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, v, nullptr, 0);
    if (a >= 0) {
        s->audio = OpenDecoder(s->format, a);
        if (s->audio) s->audioIndex = a;
    }
    if (!s->video && !s->audio) return nullptr;
    if (s->audio && !OpenSound(*s)) Ff().avcodec_free_context(&s->audio);  // plays without its sound

    // The duration is in AV_TIME_BASE units (microseconds); 90,000,000 gives 90000 ms. An unknown
    // duration leaves 0, which turns off the clamp in PositionMs.
    if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0)
        s->lengthMs = ClampToInt32(static_cast<double>(s->format->duration) * 1000.0 / AV_TIME_BASE, 0, INT32_MAX, 0);
    std::unique_ptr<MoviePlayer> player(new MoviePlayer);
    player->state_ = std::move(s);
    return player;
}

MoviePlayer::~MoviePlayer() = default;

std::int32_t MoviePlayer::LengthMs() const { return state_->lengthMs; }

void MoviePlayer::SourceSize(std::int32_t& width, std::int32_t& height) const {
    width = state_->width;
    height = state_->height;
}

void MoviePlayer::PutDestination(const Rect& destination) {
    state_->destination = destination;
    state_->placed = true;
}

// Calling Play again while playing changes nothing. A worker starts only when none is joinable,
// which is the case at first and after SeekToStart has joined the old one.
std::int32_t MoviePlayer::Play() {
    MovieState& s = *state_;
    if (s.playing) return 0;
    if (!s.worker.joinable()) s.worker = std::thread([&s] { s.Decode(); });
    s.startPositionMs = s.stoppedPositionMs;
    s.playStart = Clock::now();
    s.playing = true;
    if (s.sound) s.sound->SetPlaying(true);
    return 0;
}

// Freezes the position; the worker keeps decoding until both queues are full.
void MoviePlayer::Stop() {
    MovieState& s = *state_;
    if (!s.playing) return;
    s.stoppedPositionMs = PositionMs();
    s.playing = false;
    if (s.sound) s.sound->SetPlaying(false);
}

// The worker must be stopped before the format and decoders are touched, because it uses them
// without the lock. If av_seek_frame fails, avformat_seek_file is tried. The resampler is closed
// and set up again to drop the sound it has buffered.
void MoviePlayer::SeekToStart() {
    MovieState& s = *state_;
    s.playing = false;
    s.StopWorker();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.pictures.clear();
    }
    if (s.sound) {
        s.sound->SetPlaying(false);
        s.sound->Clear();
    }
    if (Ff().av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0)
        Ff().avformat_seek_file(s.format, -1, INT64_MIN, 0, INT64_MAX, 0);
    if (s.video) Ff().avcodec_flush_buffers(s.video);
    if (s.audio) Ff().avcodec_flush_buffers(s.audio);
    if (s.resampler) {
        Ff().swr_close(s.resampler);
        Ff().swr_init(s.resampler);
    }
    s.stoppedPositionMs = 0;
}

// Elapsed steady time plus the start position, limited by the length when it is known and clamped
// to 0..INT32_MAX; for example, start 2000 plus 1500 ms elapsed gives 3500.
std::int32_t MoviePlayer::PositionMs() const {
    const MovieState& s = *state_;
    double at = s.stoppedPositionMs;
    if (s.playing)
        at = s.startPositionMs + std::chrono::duration<double, std::milli>(Clock::now() - s.playStart).count();
    if (s.lengthMs > 0) at = std::min(at, static_cast<double>(s.lengthMs));
    return ClampToInt32(at, 0, INT32_MAX, 0);
}

// Takes every picture due by now and keeps only the newest, so late frames are skipped. It then
// wakes the worker for the freed room and draws. It returns false when nothing is new, and always
// for sound-only movies, whose width is 0.
bool MoviePlayer::Update() {
    MovieState& s = *state_;
    if (!s.placed || s.width <= 0) return false;
    const double now = PositionMs();
    bool fresh = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        while (!s.pictures.empty() && s.pictures.front().timeMs <= now) {
            s.current = std::move(s.pictures.front());
            s.pictures.pop_front();
            fresh = true;
        }
    }
    if (!fresh) return false;
    s.wake.notify_all();
    s.Draw();
    return true;
}

std::int32_t MoviePlayer::FramesShown() const { return state_->framesShown; }

}  // namespace corvane::host
