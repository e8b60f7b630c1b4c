/*
 * Wraps FFmpeg demuxing and decoding for the platform: Input owns an AVFormatContext from Open to
 * Close and hands out packets one at a time, and VideoDecoder owns a codec context, a reused frame
 * and a scaler. A caller opens the decoder with the stream's codec, configuration bytes and a
 * target size, pushes packets through Decode or Send, and collects frames with Receive. Each frame
 * is scaled into the caller's buffer as 4:2:0 planes (Y, then Cr, then Cb) and widened to full
 * range when the source is studio range. After a drain, new packets are ignored until Flush; both
 * Open methods call Quiet first.
 */
#include "av_media.h"

#include <algorithm>
#include <array>
#include <mutex>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace plat::av {

namespace {

// Studio range (luma 16..235, chroma 16..240) to the camera's full range.
void WidenRange(uint8_t* frame, size_t lumaSamples)
{
    // Built once on first use. Luma maps 16 to 0 and 235 to 255; chroma maps 128 to 128, 16 to 1
    // and 240 to 255 (clamped from 256). Values outside the studio range clamp at 0 or 255.
    static const auto tables = [] {
        std::array<std::array<uint8_t, 256>, 2> t{};
        for (int v = 0; v < 256; ++v) {
            t[0][v] = static_cast<uint8_t>(std::clamp((v - 16) * 255 / 219.0 + 0.5, 0.0, 255.0));
            t[1][v] = static_cast<uint8_t>(std::clamp((v - 128) * 255 / 224.0 + 128.5, 0.0, 255.0));
        }
        return t;
    }();
    // The first lumaSamples bytes are the Y plane; the next lumaSamples / 2 bytes hold both
    // quarter-size chroma planes, which share one table.
    for (size_t i = 0; i < lumaSamples; ++i)
        frame[i] = tables[0][frame[i]];
    for (size_t i = lumaSamples; i < lumaSamples + lumaSamples / 2; ++i)
        frame[i] = tables[1][frame[i]];
}

}  // namespace

void Quiet()
{
    // call_once sets the level a single time, even when several threads open files at once.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

Input::~Input() { Close(); }

bool Input::Open(const std::string& hostPath)
{
    // Closing first lets Open run again on the same object without leaking the earlier context.
    Close();
    Quiet();
    // FFmpeg frees the context when opening fails; nulling it keeps IsOpen false and keeps Close
    // from touching it.
    if (avformat_open_input(&context_, hostPath.c_str(), nullptr, nullptr) < 0) {
        context_ = nullptr;
        return false;
    }
    // Probes the streams so that codecpar is filled in before FirstStream or Stream read it.
    if (avformat_find_stream_info(context_, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

void Input::Close()
{
    // avformat_close_input frees the context and nulls the pointer, so a repeated Close or the
    // destructor does nothing more.
    if (context_)
        avformat_close_input(&context_);
    context_ = nullptr;
}

std::string Input::FormatName() const
{
    // Empty when closed or when the demuxer has no name.
    return context_ && context_->iformat && context_->iformat->name ? context_->iformat->name : "";
}

std::string Input::MajorBrand() const
{
    // major_brand is read from the container's metadata; formats without that key give an empty
    // string.
    const AVDictionaryEntry* brand = context_ ? av_dict_get(context_->metadata, "major_brand", nullptr, 0) : nullptr;
    return brand && brand->value ? brand->value : "";
}

int Input::FirstStream(AVMediaType type) const
{
    if (!context_)
        return -1;
    // Streams are checked in index order, so the lowest-numbered match wins.
    for (unsigned i = 0; i < context_->nb_streams; ++i)
        if (context_->streams[i]->codecpar->codec_type == type)
            return static_cast<int>(i);
    return -1;
}

AVStream* Input::Stream(int index) const
{
    // A negative or too-large index gives null instead of reading past the array.
    if (!context_ || index < 0 || static_cast<unsigned>(index) >= context_->nb_streams)
        return nullptr;
    return context_->streams[index];
}

int64_t Input::DurationMs() const
{
    // duration is in AV_TIME_BASE units (microseconds), so dividing by 1000 gives milliseconds:
    // 2,500,000 becomes 2500. An unknown or negative duration gives 0.
    if (!context_ || context_->duration == AV_NOPTS_VALUE || context_->duration < 0)
        return 0;
    return context_->duration / (AV_TIME_BASE / 1000);
}

bool Input::ReadPacket(int stream, AVPacket* packet)
{
    if (!context_ || !packet)
        return false;
    for (;;) {
        // Each read first releases what the packet held, so packets from other streams are dropped
        // as the loop skips past them.
        av_packet_unref(packet);
        // Any read error is treated the same as the end of the file.
        if (av_read_frame(context_, packet) < 0)
            return false;
        if (packet->stream_index == stream)
            return true;
    }
}

bool Input::ReadAny(AVPacket* packet)
{
    if (!context_ || !packet)
        return false;
    // Unlike ReadPacket, this returns the next packet whatever its stream.
    av_packet_unref(packet);
    return av_read_frame(context_, packet) >= 0;
}

void Input::Seek(int stream, int64_t timestamp)
{
    // A negative time clamps to 0, and AVSEEK_FLAG_BACKWARD picks the key frame at or before it;
    // the seek's result is not returned.
    if (context_)
        av_seek_frame(context_, stream, std::max<int64_t>(timestamp, 0), AVSEEK_FLAG_BACKWARD);
}

VideoDecoder::~VideoDecoder() { Close(); }

void VideoDecoder::Flush()
{
    // Clearing draining_ lets Send accept packets again after a drain, and avcodec_flush_buffers
    // also lets the codec decode again after its end of stream.
    if (codec_)
        avcodec_flush_buffers(codec_);
    draining_ = false;
}

bool VideoDecoder::Open(AVCodecID id, const uint8_t* config, int configLength, int width, int height)
{
    Close();
    Quiet();
    // Sizes are checked before anything is allocated: 16384 x 4096 is exactly kMaxPixels and
    // passes, while 16384 x 4097 does not. The product is taken as int64_t so it cannot overflow
    // int.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<int64_t>(width) * height > kMaxPixels || configLength < 0)
        return false;
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec)
        return false;
    codec_ = avcodec_alloc_context3(codec);
    picture_ = av_frame_alloc();
    if (!codec_ || !picture_) {
        Close();
        return false;
    }
    codec_->width = width;
    codec_->height = height;
    codec_->thread_count = 1;  // frames in order of the samples, no thread delay
    if (config && configLength > 0) {
        // The configuration is copied into zeroed memory with FFmpeg's input padding after it,
        // since extradata has to be padded.
        codec_->extradata = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(configLength) +
                                                             AV_INPUT_BUFFER_PADDING_SIZE));
        if (!codec_->extradata) {
            Close();
            return false;
        }
        std::copy(config, config + configLength, codec_->extradata);
        codec_->extradata_size = configLength;
    }
    // Every failure after allocation goes through Close, so nothing is kept and the decoder reads
    // as closed.
    if (avcodec_open2(codec_, codec, nullptr) < 0) {
        Close();
        return false;
    }
    // Odd sizes round up to even so each 4:2:0 chroma plane is exactly half a side: 175 x 143
    // becomes 176 x 144.
    width_ = width + (width & 1);
    height_ = height + (height & 1);
    draining_ = false;
    return true;
}

void VideoDecoder::Close()
{
    // The FFmpeg free functions null their pointers, so Close can run again from Open or from the
    // destructor.
    if (scaler_)
        sws_freeContext(scaler_);
    scaler_ = nullptr;
    if (picture_)
        av_frame_free(&picture_);
    if (codec_)
        avcodec_free_context(&codec_);
    width_ = height_ = 0;
    draining_ = false;
}

int VideoDecoder::Receive(uint8_t* frame, int64_t* timestamp)
{
    if (!codec_)
        return -1;
    // EAGAIN (more input needed) and EOF (fully drained) both map to 0; any other error gives -1.
    int r = avcodec_receive_frame(codec_, picture_);
    if (r < 0)
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : -1;
    if (timestamp)
        *timestamp = picture_->best_effort_timestamp;
    // The picture is released after conversion whether or not Convert succeeds, so picture_ is
    // empty for the next receive.
    int converted = Convert(picture_, frame);
    av_frame_unref(picture_);
    return converted;
}

int VideoDecoder::Decode(const uint8_t* data, int size, uint8_t* frame, int64_t* timestamp)
{
    if (!codec_)
        return -1;
    // Null data or a size of 0 or less means drain.
    if (!data || size <= 0)
        return Send(nullptr, frame, timestamp);
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return -1;
    // The decoder reads past the end of a packet: give it padded bytes.
    int got = -1;
    // av_new_packet allocates size bytes followed by zeroed padding.
    if (av_new_packet(packet, size) == 0) {
        std::copy(data, data + size, packet->data);
        got = Send(packet, frame, timestamp);
    }
    // The packet is freed here whatever Send returned.
    av_packet_free(&packet);
    return got;
}

int VideoDecoder::Send(const AVPacket* packet, uint8_t* frame, int64_t* timestamp)
{
    if (!codec_)
        return -1;
    // The null packet reaches the codec only once per drain; later null calls just pull the next
    // held frame, and return 0 once the codec reports EOF.
    if (!packet) {
        if (!draining_) {
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
        }
        return Receive(frame, timestamp);
    }
    // While draining, packets are ignored and 0 is returned until Flush.
    if (draining_)
        return 0;
    int r = avcodec_send_packet(codec_, packet);
    // EAGAIN means the codec's output is full and the packet was not taken.
    if (r == AVERROR(EAGAIN)) {
        // Frames were still waiting: hand out one, then the packet goes in.
        int got = Receive(frame, timestamp);
        r = avcodec_send_packet(codec_, packet);
        // got is the frame taken just above; if the second send is refused with EAGAIN again, that
        // frame is still reported rather than an error.
        return r < 0 && r != AVERROR(EAGAIN) ? -1 : got;
    }
    // Invalid data is tolerated: that packet is dropped, and the codec may still have a frame to
    // hand out.
    if (r < 0 && r != AVERROR_INVALIDDATA)
        return -1;
    return Receive(frame, timestamp);
}

int VideoDecoder::Convert(const AVFrame* p, uint8_t* frame)
{
    // Picture sizes are checked against the same limits Open used, since a stream can change size
    // partway through.
    if (p->width <= 0 || p->height <= 0 || p->width > kMaxSide || p->height > kMaxSide)
        return -1;
    auto format = static_cast<AVPixelFormat>(p->format);
    // sws_getCachedContext keeps the existing scaler while source size and format stay the same,
    // so it is rebuilt only when the pictures change; the output is always width_ x height_.
    scaler_ = sws_getCachedContext(scaler_, p->width, p->height, format, width_, height_, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return -1;
    // Samples keep their range through the scaler (its plain-copy road
    // ignores range settings); a studio-range source is widened afterwards.
    int *inTable = nullptr, *outTable = nullptr, srcRange = 0, dstRange = 0, brightness = 0, contrast = 0,
        saturation = 0;
    sws_getColorspaceDetails(scaler_, &inTable, &srcRange, &outTable, &dstRange, &brightness, &contrast,
                             &saturation);
    bool jpegFormat = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                      format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
    // A picture counts as full range when it is tagged with JPEG range or comes in one of the YUVJ
    // formats.
    int full = p->color_range == AVCOL_RANGE_JPEG || jpegFormat ? 1 : 0;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // Source and destination get the same range and the same BT.601 coefficients, so the scaler
    // does no range conversion of its own.
    sws_setColorspaceDetails(scaler_, coefficients, full, coefficients, full, brightness, contrast, saturation);
    const size_t n = static_cast<size_t>(width_) * height_;
    // planes[1] is FFmpeg's Cb and planes[2] its Cr. At 176 x 144, n is 25344: Cr starts at 25344,
    // Cb at 31680, and the frame ends at 38016, which equals FrameBytes.
    uint8_t* planes[4] = {frame, frame + n + n / 4, frame + n, nullptr};  // Y, Cb, Cr: Cr sits first
    // Chroma strides are exactly half of the even width, so rows are packed with no gaps.
    int strides[4] = {width_, width_ / 2, width_ / 2, 0};
    int rows = sws_scale(scaler_, p->data, p->linesize, 0, p->height, planes, strides);
    if (rows <= 0)
        return -1;
    // Studio-range output is stretched in place after scaling.
    if (!full)
        WidenRange(frame, n);
    return 1;
}

}  // namespace plat::av
