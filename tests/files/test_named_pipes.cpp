// Named pipes and devices under the names of files: every reader refuses them as it
// refuses a file that does not open, and none of them waits for a pipe's writer.
#include <gtest/gtest.h>

#include <string>

#include "core/runtime_string.h"
#include "files/file_channels.h"
#include "files/text_file_io.h"
#include "gfx2d/bmp_reader.h"
#include "gfx2d/png_file.h"
#include "gfx2d/rgba_image.h"
#include "tests/support/file_reader_answers.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace named_pipes_test {

using glintmaze_test::EndsWithoutWaitingOnPipes;
using glintmaze_test::MakeFifo;
using glintmaze_test::TempDir;

TEST(NamedPipes, EveryReaderRefusesThemAsFilesThatDoNotOpen) {
    const std::string pipe = TempDir() + "pipe.ini";
    ASSERT_TRUE(MakeFifo(pipe));
    const RuntimeString name(pipe.c_str());
    // Each reader with the answer it gives for a file that does not open.
    struct Reader {
        const char* what;
        std::string (*read)(const RuntimeString& name);
        const char* refused;
    };
    const Reader readers[] = {
        {"INI file", [](const RuntimeString& n) { return glintmaze_test::IniSectionsAfterOpening(n); }, "0"},
        {"line file", [](const RuntimeString& n) { return glintmaze_test::FirstLineAnswer(n); }, "3 NO_FILE"},
        {"channel", [](const RuntimeString& n) { return std::to_string(static_cast<int>(OpenChannel(0, n, 1))); }, "0"},
        {"file size", [](const RuntimeString& n) { return std::to_string(static_cast<int>(QueryFileSize(n))); }, "0"},
        {"BMP picture",
         [](const RuntimeString& n) {
             RgbaImage image;
             return std::to_string(LoadBmpImage(image, n.CStr(), -1));
         },
         "0"},
        {"PNG picture",
         [](const RuntimeString& n) {
             RgbaImage image;
             return std::to_string(LoadPngImage(image, n.CStr(), -1));
         },
         "0"},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        std::string answer;
        EXPECT_TRUE(EndsWithoutWaitingOnPipes([&] { answer = r.read(name); }, {pipe}));
        EXPECT_EQ(answer, r.refused);
    }
    CloseChannel(0);
    RetryPendingWriteBacks();
}

}  // namespace named_pipes_test
}  // namespace corvane
