// Reading the runtime's text files line by line and writing them back whole.
//
// Line files and INI files are written back by writing a new file beside the old one
// and renaming it over it, so a write that fails half-way never costs the old file.
// What could not be written stays pending in memory: every later write-back tries it
// again, and a program that opens the same name again gets the pending text, not the
// stale file on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_record.h"

namespace corvane {

// The longest line a reader delivers; longer lines are cut.
inline constexpr std::uint32_t kTextLineMax = 1023;

// Lines end at a line feed, with a carriage return before it dropped; a last line
// without a line feed is taken whole. A line longer than kTextLineMax keeps its first
// kTextLineMax bytes and the rest of it is skipped, so that line numbers stay those
// of the file.
class TextLineReader {
public:
    // Reads an open file from its current position; the caller keeps it open.
    explicit TextLineReader(FileRecord& file) : file_(&file) {}
    // Reads text held in memory.
    explicit TextLineReader(std::string text) : buffer_(std::move(text)), atEnd_(true) {}

    // The next line; false at the end of the text. `whole`, when given, gets the
    // line uncut (without its line end) when it was cut, and is emptied otherwise
    // (`line` is then the whole line).
    bool Next(std::string& line, std::string* whole = nullptr);
    // The text read but not yet delivered as lines: for a reader of text held in
    // memory, the rest of the text.
    std::string_view Unread() const { return std::string_view(buffer_).substr(at_); }

private:
    bool Fill();

    FileRecord* file_ = nullptr;
    std::string buffer_;
    std::size_t at_ = 0;
    bool atEnd_ = false;  // nothing more to read from the file
};

// The rest of the open file `file` from its position, in one piece: what the size the
// open found leaves, in one read (the file as it stood at the open); a file whose size
// said 0 is read to its end. A read that fails ends the text there.
std::string ReadRemainingText(FileRecord& file);

// The temporary files made beside a file that is being replaced are named
// "<prefix><process>-<number>.tmp": write-backs use the first prefix, downloads the
// second.
inline constexpr char kWriteBackTempPrefix[] = ".~wb";
inline constexpr char kDownloadTempPrefix[] = ".part";

// Whether a write says how the creation of its file went (host::ReportNewFileCreation):
// picture, object and downloaded files do; INI and line files do not.
enum class WriteNotice { Quiet, Reported };

// A new file that takes the place of the file `name` once it is written whole. It is
// made in the folder of the file a write of `name` goes to (host::WriteTargetName: on
// the handheld an existing file whose name differs only in case) and renamed over it
// by Commit, with the old file's mode. A symbolic link is itself replaced: what it
// leads to keeps its bytes. A read-only old file is replaced only where the program
// removes such files (host::RemovesReadOnlyFiles). Until Commit, and when Commit
// fails, the old file stays as it was and the new one is removed. The new file's name
// starts with `tempPrefix`, and the file stays locked while it is open.
//
// Where the folder refuses a new file beside it for want of permission, an old regular
// file that may be written is written in place: the new bytes are held in memory until
// Commit, which reserves room for all of them before it overwrites the old ones, so a
// write that fails, a full disk included, leaves the old file whole (where the file
// system cannot reserve room, Commit empties the file and writes it). A name that is a
// symbolic link there is not opened: the write fails, and the link and what it leads
// to stay as they were. Any other reason the new file cannot be made (no room, no
// inodes, a quota, a name too long) fails the write and leaves the old file as it was.
class FileReplacement {
public:
    FileReplacement(const char* name, WriteNotice notice, const char* tempPrefix = kWriteBackTempPrefix);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the new file could not be made: nothing is written then.
    bool Opened() const { return fd_ >= 0; }
    // Writes all bytes; false (and the replacement fails) when they cannot be.
    bool Write(const void* data, std::size_t size);
    // Puts the new file in the old one's place; false when nothing was replaced.
    bool Commit();
    // The file it replaces.
    const std::string& Target() const { return target_; }

private:
    bool Open(const char* tempPrefix);

    int fd_ = -1;
    bool failed_ = false;
    bool inPlace_ = false;      // writes the old file itself, at Commit
    std::string inPlaceBytes_;  // what Commit writes there
    std::string target_;
    std::string sibling_;
    std::string removedName_;  // the given name, gone once another spelling is written
};

// Makes `text` the whole contents of the file `name` through a FileReplacement. False
// when that failed or the file is read-only; the old file is then unchanged.
bool ReplaceFileContents(const char* name, const std::string& text, WriteNotice notice = WriteNotice::Quiet);

// Writes `text` to `name` as ReplaceFileContents does, after retrying the write-backs
// still pending; when it fails, the text is kept pending under that name (replacing
// an older pending text of the same name). True when it was written.
bool WriteBackTextFile(const char* name, const std::string& text);
// Takes the pending text of `name` (names compared byte for byte) out of the pending
// list: true when there was one.
bool TakePendingWriteBack(const char* name, std::string& text);
// Removes the temporary files that write-backs and downloads killed before their
// rename left in `folder` (the current folder when empty): those that no writer holds
// locked, in whatever process or PID namespace it runs. Every replacement does this
// for its folder before it makes its new file; while another process makes its file
// there or cleans it, the folder is left for a later call.
void RemoveStaleWriteBackFiles(const char* folder);
// Tries every pending write-back again; those that fail stay pending.
void RetryPendingWriteBacks();
// The number of write-backs still pending.
std::size_t PendingWriteBackCount();

}  // namespace corvane
