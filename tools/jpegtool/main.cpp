// jpegtool COMMAND ARGS...: see Usage().
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "JpegToolCommands.h"

namespace {

// run receives only the arguments after the command name; usage is the line Usage prints for it.
struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
    const char* usage;
};

const Command kCommands[] = {
    {"decode", jpegtool::Decode, "decode IN.jpg OUT.ppm|OUT.pgm [--scale 1|2|4|8] [--rgb565]"},
    {"info", jpegtool::Info, "info IN.jpg"},
    {"thumb", jpegtool::Thumb, "thumb IN.jpg OUT.ppm"},
    {"encode", jpegtool::Encode,
     "encode IN.ppm|IN.pgm|IN.yuv OUT.jpg [--quality Q] [--format N] [--mode 0|1|2] [--size WxH] [--progressive]\n"
     "      [--target-bytes N] [--thumbnail WxH] [--exif] [--make S] [--model S] [--date D] [--orientation N] [--gps LAT,LON[,ALT]]"},
    {"wrap", jpegtool::Wrap, "wrap IN.jpg THUMB.yuv OUT.jpg [--size WxH] [--format N] [--thumbnail WxH] [--rgb-thumbnail] [EXIF options]"},
};

int Usage(FILE* out = stderr) {
    std::fprintf(out, "usage:\n");
    for (const Command& c : kCommands) {
        std::fprintf(out, "  jpegtool %s\n", c.usage);
    }
    // Help asked for on stdout exits 0; Usage printed on stderr for an error exits 2.
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        return Usage(stdout);
    }
    // Drops the program and command names, so each command finds its first operand at index 0.
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) {
            return c.run(args);
        }
    }
    // An unknown command gets the usage text on stderr and exit status 2.
    return Usage();
}
