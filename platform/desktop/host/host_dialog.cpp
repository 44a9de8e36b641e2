/*
 * Shows a file open or save dialog by running zenity or kdialog and reading back the chosen path.
 * The filter patterns are rewritten into each tool's argument form. Each request is first added to
 * a log. When running unattended, a scripted answer from the environment is returned instead of
 * showing a dialog.
 */
#include "platform/desktop/host/host_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/desktop/host/host_process.h"
#include "platform/desktop/host/host_system.h"

namespace corvane::host {

namespace {

// "*.bmp;*.png" as the dialogs take it: "*.bmp *.png".
std::string PatternList(const std::string& patterns) {
    std::string list;
    std::string::size_type start = 0;
    // The condition includes start equal to size, so the last piece is also read; the empty ones
    // from ";;" or a trailing ';' are dropped, so "*.bmp; *.png;" gives "*.bmp *.png".
    while (start <= patterns.size()) {
        std::string::size_type end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.erase(0, 1);
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (!one.empty()) list += (list.empty() ? "" : " ") + one;
        start = end + 1;
    }
    return list;
}

std::string FolderArgument(const std::string& folder) {
    if (folder.empty()) return folder;
    // The trailing slash makes the argument name a folder rather than a file; an empty folder
    // stays empty and callers leave it out.
    return folder.back() == '/' ? folder : folder + "/";
}

std::vector<std::string> ZenityCommand(const std::string& program, bool open, const std::vector<FileFilter>& filters,
                                       const std::string& initialDirectory) {
    std::vector<std::string> argv{program, "--file-selection"};
    if (!open) argv.emplace_back("--save");
    if (!initialDirectory.empty()) argv.push_back("--filename=" + FolderArgument(initialDirectory));
    for (const FileFilter& f : filters) {
        const std::string list = PatternList(f.patterns);
        // A filter with no usable pattern is left out, and so is its description.
        if (!list.empty()) argv.push_back("--file-filter=" + f.description + " | " + list);
    }
    return argv;
}

std::vector<std::string> KdialogCommand(const std::string& program, bool open, const std::vector<FileFilter>& filters,
                                        const std::string& initialDirectory) {
    std::vector<std::string> argv{program, open ? "--getopenfilename" : "--getsavefilename",
                                  initialDirectory.empty() ? "." : FolderArgument(initialDirectory)};
    std::string filter;
    for (const FileFilter& f : filters) {
        const std::string list = PatternList(f.patterns);
        if (list.empty()) continue;
        if (!filter.empty()) filter += "\n";
        // kdialog takes one argument, one "patterns|description" line per filter, for example
        // "*.bmp *.png|Images".
        filter += list + "|" + f.description;
    }
    if (!filter.empty()) argv.push_back(filter);
    return argv;
}

}  // namespace

std::vector<FileDialogRequest>& FileDialogLog() {
    // Keeps every request, including unattended ones, for the process's lifetime.
    static std::vector<FileDialogRequest> log;
    return log;
}

std::string ShowFileDialog(bool open, const std::vector<FileFilter>& filters, const std::string& initialDirectory) {
    FileDialogLog().push_back(FileDialogRequest{open, filters, initialDirectory});
    const char* kind = open ? "open" : "save";

    // Nothing is shown here; an unset or empty answer counts as a cancel, and the outcome is
    // written to stderr.
    if (Unattended()) {
        const char* scripted = std::getenv("GLINTMAZE_DIALOG_ANSWER");
        const std::string answer = scripted ? scripted : "";
        std::fprintf(stderr, "[file dialog: %s] %s\n", kind, answer.empty() ? "cancelled" : answer.c_str());
        std::fflush(stderr);
        return answer;
    }

    std::vector<std::string> argv;
    // zenity is used when both are found; the argument forms of the two tools differ.
    if (const std::string zenity = FindProgram("zenity"); !zenity.empty())
        argv = ZenityCommand(zenity, open, filters, initialDirectory);
    else if (const std::string kdialog = FindProgram("kdialog"); !kdialog.empty())
        argv = KdialogCommand(kdialog, open, filters, initialDirectory);
    if (argv.empty()) {
        std::fprintf(stderr, "[file dialog: %s] no zenity or kdialog: cancelled\n", kind);
        std::fflush(stderr);
        return {};
    }
    std::string output;
    std::uint32_t status = 1;
    // A failed run or a non-zero exit, which includes the user cancelling, gives an empty path.
    if (!RunAndCapture(argv, output, &status) || status != 0) return {};
    // The tools end the path with a line feed.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

}  // namespace corvane::host
