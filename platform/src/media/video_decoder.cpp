// The video sources and decoders over FFmpeg: a source demuxes the first
// video stream of a device file, a decoder gives camera 4:2:0 frames.
#include "plat/video_decoder.h"

#include <cstring>
#include <string>

#include "av_media.h"
#include "media_classes.h"
#include "com_object.h"
#include "file_internal.h"

namespace {

// Maps the demuxer's codec id to the interface's codec number; a codec not listed is reported as
// kVideoCodecOther rather than refused.
DWORD CodecNumber(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_H263:
        return kVideoCodecH263;
    case AV_CODEC_ID_MPEG4:
        return kVideoCodecMpeg4;
    case AV_CODEC_ID_H264:
        return kVideoCodecH264;
    case AV_CODEC_ID_MJPEG:
        return kVideoCodecMjpeg;
    default:
        return kVideoCodecOther;
    }
}

// Reverses CodecNumber for the four known numbers; any other number gives AV_CODEC_ID_NONE.
AVCodecID CodecOf(DWORD number)
{
    switch (number) {
    case kVideoCodecH263:
        return AV_CODEC_ID_H263;
    case kVideoCodecMpeg4:
        return AV_CODEC_ID_MPEG4;
    case kVideoCodecH264:
        return AV_CODEC_ID_H264;
    case kVideoCodecMjpeg:
        return AV_CODEC_ID_MJPEG;
    default:
        return AV_CODEC_ID_NONE;
    }
}

enum class Family { Avi, Iso };

// Whether the file is of the source's own family. FFmpeg reads QuickTime
// files with the same demuxer as 3GP and MP4: their brand tells them apart.
bool IsFamily(const plat::av::Input& input, Family family)
{
    const std::string demuxer = input.FormatName();
    if (family == Family::Avi)
        return demuxer == "avi";
    if (demuxer.find("3gp") == std::string::npos && demuxer.find("mp4") == std::string::npos)
        return false;
    // Among ISO-style files, one whose major brand marks it as QuickTime is refused.
    return input.MajorBrand() != "qt  ";
}

template <Family F>
class VideoSource final : public plat::detail::ComObject<IVideoSource> {
public:
    VideoSource() { packet_ = av_packet_alloc(); }
    ~VideoSource() override { av_packet_free(&packet_); }

    // Reopening closes any earlier file first. On every failure stream_ is left at -1 before or by
    // Refuse, except when the config copy cannot be allocated.
    HRESULT Open(LPCWSTR path, VideoStreamInfo* info) override
    {
        if (!path || !info)
            return E_POINTER;
        input_.Close();
        stream_ = -1;
        // A path with no host counterpart gives E_HANDLE rather than E_FAIL.
        auto host = plat::detail::files::MapPath(path);
        if (!host)
            return E_HANDLE;
        if (!packet_)
            return E_OUTOFMEMORY;
        if (!input_.Open(host->string()) || !IsFamily(input_, F))
            return Refuse();
        stream_ = input_.FirstStream(AVMEDIA_TYPE_VIDEO);
        AVStream* stream = input_.Stream(stream_);
        if (!stream)
            return Refuse();
        const AVCodecParameters* par = stream->codecpar;
        // Refuses empty frames and frames beyond the platform's side and pixel limits; the area is
        // multiplied in 64 bits so it cannot overflow int before the comparison.
        if (par->width <= 0 || par->height <= 0 || par->width > plat::av::kMaxSide ||
            par->height > plat::av::kMaxSide || int64_t{par->width} * par->height > plat::av::kMaxPixels)
            return Refuse();
        // The duration is truncated to a DWORD of milliseconds; config stays null with length 0
        // unless the stream carries codec configuration.
        VideoStreamInfo out{CodecNumber(par->codec_id), par->width, par->height,
                            static_cast<DWORD>(input_.DurationMs()), nullptr, 0};
        if (par->extradata && par->extradata_size > 0) {
            // The copy comes from CoTaskMemAlloc, so it belongs to the caller, who frees it with
            // CoTaskMemFree.
            out.config = static_cast<BYTE*>(CoTaskMemAlloc(static_cast<SIZE_T>(par->extradata_size)));
            if (!out.config) {
                input_.Close();
                return E_OUTOFMEMORY;
            }
            std::memcpy(out.config, par->extradata, static_cast<size_t>(par->extradata_size));
            out.configLength = static_cast<DWORD>(par->extradata_size);
        }
        *info = out;
        return S_OK;
    }

    // Each call gives the next packet of the chosen stream; data points into the one packet the
    // source keeps and reuses for every read.
    HRESULT ReadSample(const BYTE** data, DWORD* length) override
    {
        if (!data || !length)
            return E_POINTER;
        if (!input_.IsOpen() || stream_ < 0)
            return E_FAIL;
        // S_FALSE, not an error, when no further packet is read, as at the end of the file.
        if (!input_.ReadPacket(stream_, packet_))
            return S_FALSE;
        *data = packet_->data;
        *length = static_cast<DWORD>(packet_->size);
        return S_OK;
    }

private:
    // Common failure path of Open: closes the input and forgets the stream, so later ReadSample
    // calls return E_FAIL.
    HRESULT Refuse()
    {
        input_.Close();
        stream_ = -1;
        return E_FAIL;
    }

    plat::av::Input input_;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
};

// A decoder for the codec numbers first..second.
template <DWORD First, DWORD Second>
class VideoDecoder final : public plat::detail::ComObject<IVideoDecoder> {
public:
    // Only the template's two codec numbers are accepted; the H.264 and MJPEG decoders repeat one
    // number in both slots.
    HRESULT Init(DWORD codec, int width, int height, const BYTE* config, DWORD configLength) override
    {
        if (codec != First && codec != Second)
            return E_FAIL;
        // Configuration over 1 MiB is refused, which also keeps the int cast of configLength
        // positive.
        if (configLength > 1u << 20)
            return E_FAIL;
        return decoder_.Open(CodecOf(codec), config, static_cast<int>(configLength), width, height) ? S_OK
                                                                                                    : E_FAIL;
    }

    HRESULT Decode(const BYTE* sample, DWORD length, BYTE* frame, DWORD capacity) override
    {
        if (!decoder_.IsOpen())
            return E_FAIL;
        if (!frame)
            return E_POINTER;
        // The caller's buffer must hold a whole frame of FrameBytes; samples over 1 GiB are
        // refused so their int cast stays positive.
        if (capacity < decoder_.FrameBytes())
            return E_INVALIDARG;
        if (length > 1u << 30)
            return E_INVALIDARG;
        int got = decoder_.Decode(sample, static_cast<int>(length), frame);
        // A positive count means a frame was written (S_OK), zero that this sample gave none
        // (S_FALSE), and a negative count an error (E_FAIL).
        return got > 0 ? S_OK : got == 0 ? S_FALSE : E_FAIL;
    }

private:
    plat::av::VideoDecoder decoder_;
};

using AviSource = VideoSource<Family::Avi>;
using IsoSource = VideoSource<Family::Iso>;
using Mpeg4Decoder = VideoDecoder<kVideoCodecH263, kVideoCodecMpeg4>;
using H264Decoder = VideoDecoder<kVideoCodecH264, kVideoCodecH264>;
using MjpegDecoder = VideoDecoder<kVideoCodecMjpeg, kVideoCodecMjpeg>;

}  // namespace

HRESULT plat::media::CreateAviSource(REFIID iid, void** out) { return plat::detail::MakeObject<AviSource>(iid, out); }
HRESULT plat::media::CreateIsoSource(REFIID iid, void** out) { return plat::detail::MakeObject<IsoSource>(iid, out); }
HRESULT plat::media::CreateMpeg4Decoder(REFIID iid, void** out)
{
    return plat::detail::MakeObject<Mpeg4Decoder>(iid, out);
}
HRESULT plat::media::CreateH264Decoder(REFIID iid, void** out) { return plat::detail::MakeObject<H264Decoder>(iid, out); }
HRESULT plat::media::CreateMjpegDecoder(REFIID iid, void** out)
{
    return plat::detail::MakeObject<MjpegDecoder>(iid, out);
}
