#include "files/text_file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "core/load_path.h"
#include "platform/host_file.h"

namespace corvane {

namespace {

constexpr std::uint32_t kReadChunk = 4096;

struct PendingWriteBack {
    std::string name;
    std::string text;
};

// Allocated on the first failure and never released, so that it is still there for
// the write-backs of the process exit, whatever order static objects end in.
std::vector<PendingWriteBack>* pendingWriteBacks = nullptr;

// Numbers the temporary names of this process.
std::atomic<unsigned> temporaryCounter{0};

std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A lock on a folder (flock on the folder itself, so it ends with the process that
// holds it). Writers hold it shared while they make and lock a temporary file, the
// clean-up exclusively while it looks at the folder's temporary files: the clean-up
// never meets a temporary file between its making and its lock.
class FolderLock {
public:
    FolderLock(const std::string& folder, int operation) {
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        int result;
        do {
            result = ::flock(fd_, operation);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A new file beside `path`, named after `prefix`, that nobody else can have made or
// pointed elsewhere. It stays locked (flock) while its descriptor is open: that is
// how the clean-up of any process, in any PID namespace, tells it from the leftover
// of a writer that was killed. The folder's leftovers go first. When no file can be
// made, `refused` gets the reason (an errno value).
int CreateSibling(const std::string& path, const char* prefix, std::string& sibling, int& refused) {
    const std::string folder = FolderOf(path);
    RemoveStaleWriteBackFiles(folder.c_str());
    // Waits while a clean-up looks at the folder; that takes one pass over its names.
    // A folder that cannot be opened cannot be listed either, so no clean-up of the
    // writer's own rights reaches its files: it is written without the lock.
    const FolderLock making(folder, LOCK_SH);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char leaf[64];
        std::snprintf(leaf, sizeof leaf, "%s%ld-%u.tmp", prefix, static_cast<long>(::getpid()),
                      temporaryCounter.fetch_add(1));
        sibling = folder + leaf;
        const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Nobody else can hold the lock of a file this new; on a file system
            // without locks the clean-up cannot take one either and keeps the file.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        refused = errno;
        if (refused != EEXIST) return -1;
    }
    return -1;
}

// Writes all `size` bytes at the descriptor's position; false when they cannot be.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes `bytes` the whole contents of the open regular file `fd`, in place. The room
// for them is reserved first, the file's size kept, so a disk that cannot hold them
// answers false with the old bytes whole; where the file system cannot reserve room,
// the file is emptied and written.
bool OverwriteInPlace(int fd, const std::string& bytes) {
    bool reserved = bytes.empty();
    if (!reserved) {
        int result;
        do {
            result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
        } while (result != 0 && errno == EINTR);
        if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return false;
        reserved = result == 0;
    }
    if (!reserved && ::ftruncate(fd, 0) != 0) return false;
    return WriteAll(fd, bytes.data(), bytes.size()) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

}  // namespace

CORVANE_LOAD_PATH bool TextLineReader::Fill() {
    if (atEnd_ || file_ == nullptr || file_->handle == host::kNoFile) {
        atEnd_ = true;
        return false;
    }
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kReadChunk);
    // Up to the size the open found, when that is nearer than a chunk: a read of what
    // is left then takes one system call, not a second that finds the end. Once the
    // size is reached a whole chunk is asked for, so a file that grew, or one whose
    // size says nothing (a size of 0), is still read to its end.
    const std::uint32_t left = file_->size > file_->position ? file_->size - file_->position : 0;
    const std::uint32_t want = left > 0 && left < kReadChunk ? left : kReadChunk;
    std::uint32_t got = 0;
    const bool ok = host::ReadFile(file_->handle, buffer_.data() + had, want, &got);
    buffer_.resize(had + got);
    file_->position += got;
    if (!ok || got == 0) atEnd_ = true;
    return got > 0;
}

CORVANE_LOAD_PATH std::string ReadRemainingText(FileRecord& file) {
    std::string text;
    if (file.handle == host::kNoFile) return text;
    // The size the open found is the file as it stood then; a file larger than the
    // size field can say (the largest value) is read on to its end.
    const bool sized = file.size < std::numeric_limits<std::uint32_t>::max();
    std::uint32_t want = file.size > file.position ? file.size - file.position : 0;
    const bool toSize = sized && want > 0;
    for (;;) {
        // Past the size: a file whose size says nothing (0) is read in chunks to its end.
        if (want == 0) want = kReadChunk;
        const std::size_t had = text.size();
        text.resize(had + want);
        std::uint32_t got = 0;
        const bool ok = host::ReadFile(file.handle, text.data() + had, want, &got);
        text.resize(had + got);
        file.position += got;
        // All of the size arrived: no further read is needed to find the end.
        if (!ok || got == 0 || toSize) return text;
        want = 0;
    }
}

CORVANE_LOAD_PATH bool TextLineReader::Next(std::string& line, std::string* whole) {
    line.clear();
    if (whole) whole->clear();
    bool any = false;
    bool ended = false;       // ended at a line feed
    bool collecting = false;  // `whole` holds the line so far: it is longer than `line` can be
    std::size_t full = 0;     // the line's whole length in the file
    char last = '\0';         // its last byte
    for (;;) {
        if (at_ == buffer_.size() && !Fill()) break;
        any = true;
        const std::string::size_type lf = buffer_.find('\n', at_);
        const std::size_t end = lf == std::string::npos ? buffer_.size() : lf;
        const std::size_t segment = end - at_;
        // One byte beyond the limit is kept, for a carriage return that may end the line.
        const std::size_t room = kTextLineMax + 1 - std::min<std::size_t>(line.size(), kTextLineMax + 1);
        if (whole && !collecting && segment > room) {
            *whole = line;
            collecting = true;
        }
        line.append(buffer_, at_, std::min(segment, room));
        if (collecting) whole->append(buffer_, at_, segment);
        if (segment > 0) last = buffer_[end - 1];
        full += segment;
        at_ = end;
        if (lf != std::string::npos) {
            ++at_;
            ended = true;
            break;
        }
    }
    if (!any) return false;
    const bool endsInCr = ended && full > 0 && last == '\r';
    if (endsInCr && line.size() == full) line.pop_back();
    if (endsInCr && collecting) whole->pop_back();
    if (line.size() > kTextLineMax) {
        // Cut; a line of one byte more than is kept is all in `line` still.
        if (whole && !collecting) *whole = line;
        line.resize(kTextLineMax);
    }
    return true;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

FileReplacement::FileReplacement(const char* name, WriteNotice notice, const char* tempPrefix) {
    if (name == nullptr || *name == '\0') return;
    bool otherCase = false;
    const bool reported = notice == WriteNotice::Reported;
    // The writers that say how the creation went remove the file of the given name
    // before they look for its other spellings.
    target_ = host::WriteTargetName(name, &otherCase, reported);
    // The name itself, a symbolic link too: deleting it and making it anew replaces
    // the link by a file and leaves what it led to alone.
    struct stat old {};
    const bool exists = ::lstat(target_.c_str(), &old) == 0;
    const bool readOnly = exists && S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0;
    const bool allowed = !readOnly || host::RemovesReadOnlyFiles();
    const auto attempt = [&] { return allowed && Open(tempPrefix) ? fd_ : -1; };
    fd_ = attempt();
    if (reported) {
        // A file of another case that cannot be replaced: a new file is tried, and said so.
        bool report = !otherCase;
        if (otherCase && fd_ < 0) {
            fd_ = attempt();
            report = true;
        }
        if (report) host::ReportNewFileCreation(fd_ >= 0);
        if (fd_ < 0) {
            fd_ = attempt();
            if (fd_ < 0) host::ReportFileNotWritable(name);
        }
        // The given name was removed before the file of another case was taken.
        if (otherCase) removedName_ = host::NativeFileName(name);
    }
    // A new file keeps the permissions of the one it replaces.
    if (fd_ >= 0 && !inPlace_ && exists && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
}

bool FileReplacement::Open(const char* tempPrefix) {
    int refused = 0;
    fd_ = CreateSibling(target_, tempPrefix, sibling_, refused);
    if (fd_ >= 0) return true;
    sibling_.clear();
    // Only a folder that may not be changed is a reason to write the old file where
    // it is; a disk without room or inodes, a quota or a name too long fails the
    // write, and the old file stays as it was.
    if (refused != EACCES && refused != EPERM) return false;
    // A regular file that may be written is written where it is, as making it anew
    // over the old one would. A symbolic link is never opened: what it leads to is
    // not the file this write replaces.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    inPlace_ = fd_ >= 0;
    return inPlace_;
}

FileReplacement::~FileReplacement() {
    if (fd_ < 0) return;
    // Unlinked while still locked, so no clean-up meets it unlocked.
    if (!inPlace_) ::unlink(sibling_.c_str());
    ::close(fd_);
}

bool FileReplacement::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const char* bytes = static_cast<const char*>(data);
    if (!inPlace_) {
        failed_ = !WriteAll(fd_, bytes, size);
        return !failed_;
    }
    // The old file is not touched before Commit knows there is room for all of it.
    try {
        inPlaceBytes_.append(bytes, size);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
    return !failed_;
}

bool FileReplacement::Commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && (!inPlace_ || OverwriteInPlace(fd_, inPlaceBytes_)) && ::fsync(fd_) == 0;
    // Renamed while still open, and so locked: a clean-up never takes it for a leftover.
    if (!inPlace_) {
        ok = ok && ::rename(sibling_.c_str(), target_.c_str()) == 0;
        if (!ok) ::unlink(sibling_.c_str());
    }
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    struct stat given {}, written {};
    if (ok && !removedName_.empty() && ::lstat(removedName_.c_str(), &given) == 0 &&
        ::lstat(target_.c_str(), &written) == 0 && !SameFile(given, written))
        ::unlink(removedName_.c_str());
    return ok;
}

bool ReplaceFileContents(const char* name, const std::string& text, WriteNotice notice) {
    FileReplacement file(name, notice);
    return file.Opened() && file.Write(text.data(), text.size()) && file.Commit();
}

void RemoveStaleWriteBackFiles(const char* folder) {
    const std::string given = folder ? host::NativeFileName(folder) : std::string();
    // Writers making their files, or another clean-up: this one is left to the next
    // write-back, which never waits for it.
    const FolderLock cleaning(given, LOCK_EX | LOCK_NB);
    if (!cleaning.Held()) return;
    DIR* listing = ::opendir(given.empty() ? "." : given.c_str());
    if (listing == nullptr) return;
    const std::string inFolder = given.empty() || given.back() == '/' ? given : given + "/";
    while (const dirent* entry = ::readdir(listing)) {
        // Only names CreateSibling makes: "<prefix><process>-<number>.tmp".
        const char* rest = nullptr;
        for (const char* prefix : {kWriteBackTempPrefix, kDownloadTempPrefix}) {
            if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) rest = entry->d_name + std::strlen(prefix);
        }
        long pid = 0;
        unsigned number = 0;
        int used = 0;
        if (rest == nullptr || std::sscanf(rest, "%ld-%u.tmp%n", &pid, &number, &used) != 2 || rest[used] != '\0' ||
            used == 0 || pid <= 0)
            continue;
        // A writer holds the lock of its file until the file is renamed or removed;
        // the lock of one that was killed ended with it. A file that does not open
        // or cannot be locked here is kept.
        const std::string path = inFolder + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

void RetryPendingWriteBacks() {
    if (pendingWriteBacks == nullptr) return;
    auto& list = *pendingWriteBacks;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const PendingWriteBack& p) { return ReplaceFileContents(p.name.c_str(), p.text); }),
               list.end());
}

bool WriteBackTextFile(const char* name, const std::string& text) {
    RetryPendingWriteBacks();
    if (ReplaceFileContents(name, text)) {
        // An older text of the same name must not overwrite this one on a later retry.
        std::string stale;
        TakePendingWriteBack(name, stale);
        return true;
    }
    if (pendingWriteBacks == nullptr) pendingWriteBacks = new std::vector<PendingWriteBack>;
    std::string key = name ? name : "";
    for (PendingWriteBack& p : *pendingWriteBacks) {
        if (p.name == key) {
            p.text = text;
            return false;
        }
    }
    pendingWriteBacks->push_back(PendingWriteBack{std::move(key), text});
    return false;
}

CORVANE_LOAD_PATH bool TakePendingWriteBack(const char* name, std::string& text) {
    if (pendingWriteBacks == nullptr || name == nullptr) return false;
    auto& list = *pendingWriteBacks;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->name == name) {
            text = std::move(it->text);
            list.erase(it);
            return true;
        }
    }
    return false;
}

std::size_t PendingWriteBackCount() { return pendingWriteBacks ? pendingWriteBacks->size() : 0; }

}  // namespace corvane
