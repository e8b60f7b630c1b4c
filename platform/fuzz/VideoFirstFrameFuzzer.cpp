// libFuzzer target: a video file's first frame as the platform's video
// sources and decoders take it: demuxed by content, the first video
// stream's decoder opened from its parameters, packets decoded until a
// frame comes out (as a thumbnail or a playback's first picture does).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "av_media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = [] {
        plat::av::Quiet();
        char name[] = "/tmp/lum-video-fuzz-XXXXXX";
        int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return std::string(name);
    }();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    plat::av::Input input;
    if (!input.Open(file))
        return 0;
    const int stream = input.FirstStream(AVMEDIA_TYPE_VIDEO);
    AVStream* video = input.Stream(stream);
    if (!video)
        return 0;
    const AVCodecParameters* par = video->codecpar;
    plat::av::VideoDecoder decoder;
    if (!decoder.Open(par->codec_id, par->extradata, par->extradata_size, par->width, par->height))
        return 0;
    std::vector<uint8_t> frame(decoder.FrameBytes());
    AVPacket* packet = av_packet_alloc();
    int got = 0;
    for (int i = 0; i < 30 && got == 0 && input.ReadPacket(stream, packet); ++i)
        got = decoder.Send(packet, frame.data());
    if (got == 0)
        decoder.Decode(nullptr, 0, frame.data());
    av_packet_free(&packet);
    return 0;
}
