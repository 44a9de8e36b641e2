// The file dialog of the desktop host layer: what GetOpenFileNameA and
// GetSaveFileNameA did for the runtime, shown through zenity or kdialog.
#pragma once

#include <string>
#include <vector>

namespace corvane::host {

struct FileFilter {
    std::string description;
    std::string patterns;  // Windows style: "*.bmp;*.png"; may be empty
};

// One dialog as it was asked for, recorded for tests.
struct FileDialogRequest {
    bool open = true;
    std::vector<FileFilter> filters;
    std::string initialDirectory;
};
std::vector<FileDialogRequest>& FileDialogLog();

// Lets the player pick a file to open (`open`) or a name to save under, starting in
// `initialDirectory`, the first filter selected. Answers the chosen path, or the empty
// text when the player cancelled or no dialog could be shown. The open dialog does not
// insist that the file exists; the save dialog does not ask before a file is replaced.
//
// Shown with zenity, else kdialog, when one is on the PATH. Unattended
// (GLINTMAZE_UNATTENDED=1) it never blocks: it is written to standard error and
// answered with GLINTMAZE_DIALOG_ANSWER when that is set, else cancelled.
std::string ShowFileDialog(bool open, const std::vector<FileFilter>& filters, const std::string& initialDirectory);

}  // namespace corvane::host
