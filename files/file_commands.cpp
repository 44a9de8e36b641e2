// The file commands that both programs build the same way on their own channels and
// file layer.
#include "core/string_operators.h"
#include "files/file_channels.h"
#include "files/file_record.h"

namespace corvane {

double ReadChannelLineNumber(double channel) { return StringToNumber(ReadChannelLine(channel)); }

void WriteChannelNumberLine(double channel, double value) { WriteChannelLine(channel, RuntimeString(value)); }

double QueryFileSize(const RuntimeString& fileName) {
    FileRecord file;
    if (!file.OpenForReading(fileName.CStr())) return 0.0;
    const double size = file.size;
    file.Close();
    return size;
}

void ToForwardSlashes(RuntimeString& text) {
    const auto n = static_cast<std::int32_t>(text.Length());
    for (std::int32_t i = 0; i < n; ++i)
        if (text.CharAt(i) == '\\') text.SetCharAt(i, '/');
}

}  // namespace corvane
