// The program and every tool answer the command line alike: --help with the
// usage on standard output and exit 0, an option they do not know with the
// usage on standard error and exit 2, and neither writes a file or a line of
// debug output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lumocr_run.h"
#include "lumtest/command.h"
#include "lumtest/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Standard output only, or standard error only, of a command run in dir.
lumrun::Outcome Stream(const lumtest::TempDir& dir, const std::string& command, bool output)
{
    return lumrun::Run("{ cd " + lumtest::ShellQuoted(dir.path()) + " && " + command +
                       (output ? " 2>/dev/null; }" : " 2>&1 >/dev/null; }"));
}

TEST(ToolsCommandLine, HelpAndUnknownOptionsAnswerWithTheUsage)
{
    for (const char* tool : {"lumocr", "lumreg", "camtool", "cardgen", "cuegen", "imagegen", "imgtool", "jpegtool",
                             "ocrtool", "cardscore"}) {
        SCOPED_TRACE(tool);
        lumtest::TempDir dir;
        const std::string bin = lumtest::ShellQuoted(fs::path(LUM_BINARY_DIR) / "bin" / tool);
        ASSERT_TRUE(fs::exists(fs::path(LUM_BINARY_DIR) / "bin" / tool));

        const lumrun::Outcome help = Stream(dir, bin + " --help", true);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.output.find("usage"), std::string::npos) << help.output;
        EXPECT_EQ(Stream(dir, bin + " --help", false).output, "");

        const lumrun::Outcome unknown = Stream(dir, bin + " --no-such-option", false);
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_NE(unknown.output.find("usage"), std::string::npos) << unknown.output;
        EXPECT_EQ(unknown.output.find("DLL_PROCESS"), std::string::npos) << unknown.output;
        EXPECT_EQ(Stream(dir, bin + " --no-such-option", true).output, "");

        EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing written";
    }
}

}  // namespace
