// What every end of the handheld program does with the files before the process
// goes: saves a changed INI file and line file, closes the channels.
#pragma once

namespace corvane {

// Safe to call more than once.
void SaveAndCloseFiles();

}  // namespace corvane
