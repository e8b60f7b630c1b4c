/*
 * Opens a media file and streams it as a filter with a video output pin and, when the file has
 * decodable sound, an audio output pin. The video pin offers YV12 frames from
 * plat::av::VideoDecoder, and the audio pin offers mono 16-bit PCM decoded with libavcodec. Load
 * must succeed before the filter is used, because it builds the decoders and creates the pins.
 * Pause from the stopped state starts a thread that seeks to the stored position and reads packets
 * in file order, then delivers samples with times relative to that position's stream start. Stop
 * joins that thread and rewinds the position to zero.
 */
#include "file_source.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "av_media.h"
#include "media_classes.h"
#include "file_internal.h"
#include "plat/debug.h"
#include "plat/dshow_camcorder.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

// Reference time counts 10,000,000 units per second (100 ns each), and kUnitBase is the same scale
// as a rational for av_rescale_q.
constexpr REFERENCE_TIME kUnits = 10000000;
constexpr AVRational kUnitBase{1, 10000000};

// The first channel of a decoded sound frame as 16-bit samples.
void FirstChannel(const AVFrame* f, std::vector<short>* out)
{
    // A negative sample count leaves the output empty, and the loop below then does nothing.
    out->resize(static_cast<size_t>(std::max(f->nb_samples, 0)));
    // Channels are at least 1, so the stride for packed data is never zero.
    const int channels = std::max(f->ch_layout.nb_channels, 1);
    const auto format = static_cast<AVSampleFormat>(f->format);
    const bool planar = av_sample_fmt_is_planar(format);
    // Planar data keeps channel 0 contiguous in data[0], while packed data interleaves the
    // channels. For packed stereo S16, sample 3 of channel 0 is therefore element 6.
    const int step = planar ? 1 : channels;
    // Each sample is scaled to the range -1..1, clamped and multiplied by 32767, so a float of 1.5
    // becomes 32767.
    for (int i = 0; i < f->nb_samples; ++i) {
        const size_t at = static_cast<size_t>(i) * step;
        double v = 0;
        // Mapping to the packed format lets each planar format share the case of its element type.
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            // Unsigned 8-bit is centred on 128, so 0 gives -1.0 and 255 gives about 0.99.
            v = (f->data[0][at] - 128) / 128.0;
            break;
        case AV_SAMPLE_FMT_S16:
            v = reinterpret_cast<const int16_t*>(f->data[0])[at] / 32768.0;
            break;
        case AV_SAMPLE_FMT_S32:
            v = reinterpret_cast<const int32_t*>(f->data[0])[at] / 2147483648.0;
            break;
        case AV_SAMPLE_FMT_FLT:
            v = reinterpret_cast<const float*>(f->data[0])[at];
            break;
        case AV_SAMPLE_FMT_DBL:
            v = reinterpret_cast<const double*>(f->data[0])[at];
            break;
        // Any other format, such as 64-bit integer, yields silence.
        default:
            break;
        }
        (*out)[static_cast<size_t>(i)] = static_cast<short>(std::clamp(v, -1.0, 1.0) * 32767);
    }
}

class FileSource;

// Output pin with exactly one media type, video or audio as chosen by video_, built from the
// source's current properties.
class SourcePin final : public CBaseOutputPin {
public:
    SourcePin(FileSource* source, CCritSec* lock, const WCHAR* name, bool video);
    // Only the major type and subtype are compared. The format block, including size and rate, is
    // not checked.
    HRESULT CheckMediaType(const CMediaType* type) override
    {
        CMediaType mine;
        if (!type || GetMediaType(0, &mine) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return type->majortype == mine.majortype && type->subtype == mine.subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* type) override;

private:
    // Not owned: the source deletes its pins in its destructor.
    FileSource* source_;
    bool video_;
};

class FileSource final : public CBaseFilter, public plat::detail::MediaSource {
public:
    FileSource() : CBaseFilter(L"File Source", nullptr, &lock_, GUID_NULL) {}
    // The thread is stopped first so that streaming no longer touches the pins or the audio codec
    // when they are freed.
    ~FileSource() override
    {
        StopThread();
        delete video_;
        delete audio_;
        if (audioCodec_)
            avcodec_free_context(&audioCodec_);
    }

    // Maps the path, opens the file, then opens the first video stream's decoder and checks that
    // it yields a picture. Sound is optional and does not fail the load. A path that does not map
    // returns E_HANDLE.
    HRESULT Load(LPCWSTR path)
    {
        auto host = plat::detail::files::MapPath(path);
        if (!host)
            return E_HANDLE;
        if (!input_.Open(host->string()))
            return VFW_E_UNSUPPORTED_STREAM;
        videoStream_ = input_.FirstStream(AVMEDIA_TYPE_VIDEO);
        AVStream* stream = input_.Stream(videoStream_);
        if (!stream)
            return VFW_E_UNSUPPORTED_STREAM;
        const AVCodecParameters* par = stream->codecpar;
        if (!decoder_.Open(par->codec_id, par->extradata, par->extradata_size, par->width, par->height))
            return VFW_E_UNSUPPORTED_STREAM;
        // A file that gives no picture would play to its end showing nothing.
        if (!GivesAFrame()) {
            plat::DebugLine(L"Video source: %ls gives no frame", path);
            return VFW_E_UNSUPPORTED_STREAM;
        }
        // The frame time is the inverse of the average rate. For 25/1 it is 1/25 s, which is
        // 400,000 units; with no rate it falls back to 15 fps, or 666,666 units.
        frameTime_ = stream->avg_frame_rate.num > 0 ? av_rescale_q(1, av_inv_q(stream->avg_frame_rate), kUnitBase)
                                                    : kUnits / 15;
        OpenSound();
        name_ = path;
        // Milliseconds times 10,000 give reference units, so 2,000 ms becomes 20,000,000.
        duration_ = input_.DurationMs() * 10000;
        video_ = new SourcePin(this, &lock_, L"Video", true);
        // The audio pin exists only when OpenSound kept a codec context.
        if (audioCodec_)
            audio_ = new SourcePin(this, &lock_, L"Audio", false);
        return S_OK;
    }

    // ---- MediaSource
    const std::wstring& FileName() const override { return name_; }
    REFERENCE_TIME Duration() const override { return duration_; }
    // Negative positions clamp to 0. The value is read only when a streaming run starts, so a seek
    // takes effect on the next run.
    void SeekTo(REFERENCE_TIME position) override { position_ = std::max<REFERENCE_TIME>(position, 0); }
    CBasePin* VideoPin() override { return video_; }
    CBasePin* AudioPin() override { return audio_; }

    int GetPinCount() override { return audio_ ? 2 : 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? static_cast<CBasePin*>(video_) : n == 1 ? audio_ : nullptr; }

    HRESULT Pause() override
    {
        // The thread starts only on the transition out of Stopped, so pausing a running graph does
        // not restart streaming.
        const bool starting = State() == State_Stopped;
        HRESULT hr = CBaseFilter::Pause();
        if (SUCCEEDED(hr) && starting)
            StartThread();
        return hr;
    }
    HRESULT Stop() override
    {
        // Joining before the base Stop ensures no sample is delivered after the filter reports
        // stopped.
        StopThread();
        position_ = 0;  // a stopped graph starts again from the beginning
        return CBaseFilter::Stop();
    }

    int Width() const { return decoder_.Width(); }
    int Height() const { return decoder_.Height(); }
    int SoundRate() const { return audioCodec_ ? audioCodec_->sample_rate : 0; }
    REFERENCE_TIME FrameTime() const { return frameTime_; }

private:
    // Whether a frame comes out of the first packets; the file and the
    // decoder are back at the start after.
    bool GivesAFrame()
    {
        constexpr int kPackets = 300;  // a late first key frame of a cut file
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return false;
        std::vector<uint8_t> frame(decoder_.FrameBytes());
        int got = 0;
        // Reading stops at the first frame, at the end of the stream, or after kPackets packets. A
        // negative result from Send counts as no frame.
        for (int i = 0; i < kPackets && got == 0 && input_.ReadPacket(videoStream_, packet); ++i)
            got = std::max(decoder_.Send(packet, frame.data()), 0);
        if (got == 0)
            got = decoder_.Decode(nullptr, 0, frame.data());
        av_packet_free(&packet);
        input_.Seek(videoStream_, 0);  // each run seeks to its own start again
        decoder_.Flush();
        return got > 0;
    }

    void OpenSound()
    {
        audioStream_ = input_.FirstStream(AVMEDIA_TYPE_AUDIO);
        AVStream* stream = input_.Stream(audioStream_);
        const AVCodec* codec = stream ? avcodec_find_decoder(stream->codecpar->codec_id) : nullptr;
        if (!codec)
            return;
        audioCodec_ = avcodec_alloc_context3(codec);
        // Any failure frees the context and clears audioStream_. A sample rate of zero or less is
        // rejected because DecodeSound divides by it.
        if (!audioCodec_ || avcodec_parameters_to_context(audioCodec_, stream->codecpar) < 0 ||
            avcodec_open2(audioCodec_, codec, nullptr) < 0 || audioCodec_->sample_rate <= 0) {
            if (audioCodec_)
                avcodec_free_context(&audioCodec_);
            audioStream_ = -1;
        }
    }

    void StartThread()
    {
        // threadLock_ keeps concurrent starts and stops from racing on thread_.
        std::lock_guard lock(threadLock_);
        if (thread_.joinable())
            return;
        exit_ = false;
        thread_ = std::thread([this] { Stream(); });
    }
    void StopThread()
    {
        // The thread is moved out under the lock and joined outside it, so a waiting StartThread
        // is not blocked for the whole join.
        std::thread thread;
        {
            std::lock_guard lock(threadLock_);
            exit_ = true;
            thread = std::move(thread_);
        }
        if (thread.joinable())
            thread.join();
    }

    // Reads the file from the position on and hands out frames and sound.
    void Stream()
    {
        // The position is read once, so every frame and sound time in this run is compared with
        // the same start.
        const REFERENCE_TIME from = position_.load();
        AVPacket* packet = av_packet_alloc();
        AVFrame* sound = av_frame_alloc();
        std::vector<uint8_t> frame(decoder_.FrameBytes());
        if (!packet || !sound) {
            av_packet_free(&packet);
            av_frame_free(&sound);
            return;
        }
        AVStream* stream = input_.Stream(videoStream_);
        // The position is rescaled to the stream's time base. For example, 5 s (50,000,000 units)
        // with a time base of 1/90000 becomes 450,000.
        input_.Seek(videoStream_, av_rescale_q(from, kUnitBase, stream->time_base));
        decoder_.Flush();
        if (audioCodec_)
            avcodec_flush_buffers(audioCodec_);
        // Clears any frame held back by an earlier run.
        pendingFrame_ = false;
        while (!exit_ && input_.ReadAny(packet)) {
            if (packet->stream_index == videoStream_) {
                // A positive result means a frame was written to frame. Receive then pulls further
                // frames that the same packet produced.
                int got = decoder_.Send(packet, frame.data(), &frameTs_);
                while (got > 0 && !exit_) {
                    OfferFrame(frame, from);
                    got = decoder_.Receive(frame.data(), &frameTs_);
                }
            } else if (packet->stream_index == audioStream_ && audio_->IsConnected()) {
                DecodeSound(packet, sound, from);
            }
        }
        // What the decoders still hold, then the ends of the streams.
        int got = exit_ ? 0 : decoder_.Decode(nullptr, 0, frame.data(), &frameTs_);
        while (got > 0 && !exit_) {
            OfferFrame(frame, from);
            got = decoder_.Decode(nullptr, 0, frame.data(), &frameTs_);
        }
        // If every frame lay before the position, the last one held is still shown at its own
        // time.
        if (!exit_ && pendingFrame_)
            DeliverFrame(held_, heldStart_);
        if (!exit_) {
            if (video_->IsConnected())
                video_->DeliverEndOfStream();
            if (audio_ && audio_->IsConnected())
                audio_->DeliverEndOfStream();
        }
        av_packet_free(&packet);
        av_frame_free(&sound);
    }

    // Returns -1 when there is no timestamp or no stream. Otherwise the stream's start time is
    // subtracted: ts 93,000 with start 3,000 at 1/90000 gives 10,000,000 units (1 s).
    REFERENCE_TIME TimeOf(int64_t ts, int stream) const
    {
        AVStream* s = input_.Stream(stream);
        if (ts == AV_NOPTS_VALUE || !s)
            return -1;
        int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        return av_rescale_q(ts - start, s->time_base, kUnitBase);
    }

    // Frames before the position are held back: the last of them is shown
    // first, so a run starts at the frame at or before its position.
    void OfferFrame(const std::vector<uint8_t>& frame, REFERENCE_TIME from)
    {
        REFERENCE_TIME start = TimeOf(frameTs_, videoStream_);
        // A frame without a timestamp follows the previous one by one frame time.
        if (start < 0)
            start = lastStart_ + frameTime_;
        lastStart_ = start;
        // Suppose the position is 1 s at 25 fps. With frames at 0.96 s and 1.04 s, the 0.96 s
        // frame is held, then sent stamped at 1.0 s before the 1.04 s frame. If a frame lands
        // exactly at 1.0 s, the held one is dropped.
        if (start < from) {
            held_ = frame;
            heldStart_ = start;
            pendingFrame_ = true;
            return;
        }
        if (pendingFrame_) {
            pendingFrame_ = false;
            if (start > from)
                DeliverFrame(held_, from);
        }
        DeliverFrame(frame, start);
    }

    void DeliverFrame(const std::vector<uint8_t>& frame, REFERENCE_TIME start)
    {
        if (!video_->IsConnected())
            return;
        IMediaSample* sample = nullptr;
        // When no buffer is available, the frame is dropped without retrying.
        if (FAILED(video_->GetDeliveryBuffer(&sample, static_cast<long>(frame.size()))))
            return;
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        std::memcpy(bytes, frame.data(), frame.size());
        sample->SetActualDataLength(static_cast<long>(frame.size()));
        REFERENCE_TIME end = start + frameTime_;
        sample->SetTime(&start, &end);
        video_->Deliver(sample);
        sample->Release();
    }

    // Sends one packet and delivers every frame it yields as first-channel PCM.
    void DecodeSound(const AVPacket* packet, AVFrame* sound, REFERENCE_TIME from)
    {
        if (avcodec_send_packet(audioCodec_, packet) < 0)
            return;
        while (!exit_ && avcodec_receive_frame(audioCodec_, sound) == 0) {
            REFERENCE_TIME start = TimeOf(sound->best_effort_timestamp, audioStream_);
            FirstChannel(sound, &pcm_);
            // The duration comes from the sample count: 1,024 samples at 48,000 Hz gives 213,333
            // units.
            const REFERENCE_TIME length = static_cast<REFERENCE_TIME>(pcm_.size()) * kUnits / audioCodec_->sample_rate;
            av_frame_unref(sound);
            // Untimed frames, empty frames and frames ending at or before the position are
            // skipped. A frame that straddles the position is sent whole.
            if (start < 0 || start + length <= from || pcm_.empty())
                continue;
            IMediaSample* sample = nullptr;
            // Each 16-bit mono sample takes 2 bytes.
            const long bytes = static_cast<long>(pcm_.size() * 2);
            if (FAILED(audio_->GetDeliveryBuffer(&sample, bytes)))
                continue;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            std::memcpy(data, pcm_.data(), static_cast<size_t>(bytes));
            sample->SetActualDataLength(bytes);
            REFERENCE_TIME end = start + length;
            sample->SetTime(&start, &end);
            audio_->Deliver(sample);
            sample->Release();
        }
    }

    // Filter lock handed to the base filter and to both pins.
    CCritSec lock_;
    std::wstring name_;
    plat::av::Input input_;
    plat::av::VideoDecoder decoder_;
    AVCodecContext* audioCodec_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    REFERENCE_TIME duration_ = 0;
    REFERENCE_TIME frameTime_ = kUnits / 15;
    // Atomic because SeekTo and Stop write it while a new run reads it.
    std::atomic<REFERENCE_TIME> position_{0};
    SourcePin* video_ = nullptr;
    SourcePin* audio_ = nullptr;

    std::mutex threadLock_;
    std::thread thread_;
    // Polled by every streaming loop so StopThread can end a run between frames.
    std::atomic<bool> exit_{false};
    // Streaming thread only.
    int64_t frameTs_ = AV_NOPTS_VALUE;
    // Starting at -1 s keeps an untimed first frame before any position, so it is held.
    REFERENCE_TIME lastStart_ = -kUnits;
    std::vector<uint8_t> held_;
    REFERENCE_TIME heldStart_ = 0;
    bool pendingFrame_ = false;
    std::vector<short> pcm_;
};

SourcePin::SourcePin(FileSource* source, CCritSec* lock, const WCHAR* name, bool video)
    : CBaseOutputPin(name, source, lock, nullptr, name), source_(source), video_(video)
{
}

// Only position 0 has a type. It is built on each call from the source's current size, frame time
// or sound rate.
HRESULT SourcePin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    type->Clear();
    if (video_) {
        const int w = source_->Width(), h = source_->Height();
        type->majortype = MEDIATYPE_Video;
        type->subtype = MEDIASUBTYPE_YV12;
        type->formattype = FORMAT_VideoInfo;
        type->bFixedSizeSamples = TRUE;
        // YV12 uses 12 bits per pixel, so 640x480 gives 460,800 bytes.
        type->lSampleSize = static_cast<ULONG>(w * h * 3 / 2);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return E_OUTOFMEMORY;
        vih->AvgTimePerFrame = source_->FrameTime();
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = w;
        vih->bmiHeader.biHeight = h;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = 12;
        vih->bmiHeader.biCompression = MAKEFOURCC('Y', 'V', '1', '2');
        vih->bmiHeader.biSizeImage = type->lSampleSize;
        return S_OK;
    }
    const DWORD rate = static_cast<DWORD>(source_->SoundRate());
    type->majortype = MEDIATYPE_Audio;
    type->subtype = MEDIASUBTYPE_PCM;
    type->formattype = FORMAT_WaveFormatEx;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = 2;
    // Mono 16-bit PCM has a block align of 2 bytes and 2 bytes per second per Hz, so 44,100 Hz
    // gives 88,200 bytes per second.
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    if (!wave)
        return E_OUTOFMEMORY;
    *wave = {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    return S_OK;
}

}  // namespace

// filter is written only when Load succeeds. On failure the source is released and Load's result
// is returned.
HRESULT plat::media::OpenFileSource(LPCWSTR path, IBaseFilter** filter)
{
    auto* source = new (std::nothrow) FileSource;
    if (!source)
        return E_OUTOFMEMORY;
    HRESULT hr = source->Load(path);
    if (FAILED(hr)) {
        source->Release();
        return hr;
    }
    *filter = source;
    return S_OK;
}
