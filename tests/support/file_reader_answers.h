// What the INI and line-file readers make of a file, as text, for tables of cases
// that both programs' file layers run through. Each leaves the global document and
// the line-file cache empty again.
#pragma once

#include <string>

#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"

namespace glintmaze_test {

// The number of sections of the global INI document after opening the file.
inline std::string IniSectionsAfterOpening(const corvane::RuntimeString& name) {
    corvane::OpenIniFile(name);
    const std::string sections = std::to_string(corvane::GlobalIniFile().sections.count);
    corvane::GlobalIniFile().Clear();
    return sections;
}

// The answer and the text of reading line 0 of the file ("0 text", "3 NO_FILE", ...).
inline std::string FirstLineAnswer(const corvane::RuntimeString& name) {
    corvane::RuntimeString text;
    const double code = corvane::ReadLineFileText(name, 0, text);
    corvane::lineFileCache.Select(nullptr);
    corvane::runtime.errorCode = 0;
    return std::to_string(static_cast<int>(code)) + " " + text.CStr();
}

}  // namespace glintmaze_test
