// Fuzz target: INI files. The input is the file. Whatever it holds, loading must
// not crash or overrun, and a document written back and read again must be the
// same document: the same sections, keys and values in the same order (lines too
// long to be read whole included, which go back as they were).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/ini_file.h"
#include "files/text_file_io.h"
#include "fuzz/fuzz_work_dir.h"

namespace {

// Every section's name, then its entries, with the lengths, so no two documents
// give the same text.
std::string Dump(const corvane::IniFile& ini) {
    std::string out;
    const auto put = [&out](const corvane::RuntimeString& s) {
        out += std::to_string(std::strlen(s.CStr())) + ":" + s.CStr();
    };
    for (std::int32_t s = 0; s < ini.sections.count; ++s) {
        out += "[";
        put(ini.sections[s].name);
        for (std::int32_t e = 0; e < ini.sections[s].entries.count; ++e) {
            out += " ";
            put(ini.sections[s].entries[e].key);
            out += "=";
            put(ini.sections[s].entries[e].value);
        }
        out += "]\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_work::MakeWorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_work::WriteWhole("in.ini", data, size);
    std::string before;
    {
        corvane::IniFile ini;
        corvane::RuntimeString name(path.c_str());
        ini.Load(name);
        before = Dump(ini);
        ini.dirty = 1;
        ini.Save();
        if (ini.dirty != 0 || corvane::PendingWriteBackCount() != 0) std::abort();
        ini.Clear();
    }
    corvane::IniFile again;
    corvane::RuntimeString name(path.c_str());
    again.Load(name);
    if (Dump(again) != before) std::abort();
    again.Clear();
    return 0;
}
