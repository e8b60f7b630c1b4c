// The media classes and the window presenter are plugins that the platform
// loads when first needed: a process maps no FFmpeg or SDL until then, and
// where a plugin is missing the calls fail as for a file nothing reads or a
// machine without a display, and the process goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "lumtest/command.h"
#include "lumtest/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The probe's lines as name -> rest of the line.
std::map<std::string, std::string> RunProbe(const fs::path& probe, const fs::path& root)
{
    const std::string output = lumtest::CommandOutput("env -u LD_LIBRARY_PATH SDL_VIDEODRIVER=dummy " +
                                                      lumtest::ShellQuoted(probe) + " " +
                                                      lumtest::ShellQuoted(root) + " 2>/dev/null");
    std::map<std::string, std::string> lines;
    std::istringstream in(output);
    std::string name, rest;
    while (in >> name && std::getline(in, rest))
        lines[name] = rest.empty() ? rest : rest.substr(1);
    return lines;
}

}  // namespace

TEST(Plugins, LoadedWhenFirstNeededAndMissedWithoutACrash)
{
    lumtest::TempDir root, alone;
    // Not a video file: refused alike with the plugin and without it.
    std::ofstream(root.path() / "clip.3gp") << "no media here";
    const fs::path bin = fs::path(LUM_BINARY_DIR) / "bin";
    const bool window = fs::exists(bin / "libLumPresenter.so");
    // The probe beside the platform alone, without the plugins.
    fs::copy_file(bin / "lum_plugin_probe", alone.path() / "lum_plugin_probe");
    fs::create_symlink(bin / "libLumPlatform.so", alone.path() / "libLumPlatform.so");

    auto with = RunProbe(bin / "lum_plugin_probe", root.path());
    EXPECT_EQ(with["mapped-at-start"], "none");
    for (const char* made : {"video-source", "decoder", "encoder", "mux"})
        EXPECT_EQ(with[made], "0x00000000") << made;
    EXPECT_EQ(with["file-source"], "0x80040265");  // VFW_E_UNSUPPORTED_STREAM
    EXPECT_EQ(with["window"].substr(0, 1), window ? "1" : "0");
    EXPECT_NE(with["mapped-at-end"].find("libavcodec"), std::string::npos);
    EXPECT_EQ(with["mapped-at-end"].find("libSDL2") != std::string::npos, window);

    auto without = RunProbe(alone.path() / "lum_plugin_probe", root.path());
    EXPECT_EQ(without["mapped-at-start"], "none");
    for (const char* made : {"video-source", "decoder", "encoder", "mux"})
        EXPECT_EQ(without[made], "0x80004005") << made;  // E_FAIL
    EXPECT_EQ(without["file-source"], "0x80040265");
    EXPECT_EQ(without["window"].substr(0, 2), "0 ");
    EXPECT_GT(without["window"].size(), 2u) << "a missing window says why";
    EXPECT_EQ(without["mapped-at-end"], "none");
}
