#include "files/text_file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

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

// The temporary files of this process's replacements under way, by name (unique in
// the process, whatever folder they are in), so that the clean-up of a folder never
// takes one of them for a leftover. Made on first use and never released:
// write-backs also run while static objects end.
struct LiveReplacements {
    std::mutex lock;
    std::set<std::string> names;
    unsigned counter = 0;  // numbers the temporary names
};

LiveReplacements& Live() {
    static LiveReplacements* live = new LiveReplacements;
    return *live;
}

std::string LeafOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void EndLiveReplacement(const std::string& sibling) {
    LiveReplacements& live = Live();
    const std::lock_guard<std::mutex> hold(live.lock);
    live.names.erase(LeafOf(sibling));
}

// A new file beside `path`, named after `prefix`, that nobody else can have made or
// pointed elsewhere. The folder's temporary files left by replacements that were
// killed go first.
int CreateSibling(const std::string& path, const char* prefix, std::string& sibling) {
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    RemoveStaleWriteBackFiles(folder.c_str());
    LiveReplacements& live = Live();
    for (int attempt = 0; attempt < 100; ++attempt) {
        {
            // Known as live before it exists: a clean-up running beside never takes it.
            const std::lock_guard<std::mutex> hold(live.lock);
            char leaf[64];
            std::snprintf(leaf, sizeof leaf, "%s%ld-%u.tmp", prefix, static_cast<long>(::getpid()), live.counter++);
            sibling = folder + leaf;
            live.names.insert(leaf);
        }
        const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int error = errno;
        EndLiveReplacement(sibling);
        if (error != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

bool TextLineReader::Fill() {
    if (atEnd_ || file_ == nullptr || file_->handle == host::kNoFile) {
        atEnd_ = true;
        return false;
    }
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kReadChunk);
    std::uint32_t got = 0;
    const bool ok = host::ReadFile(file_->handle, buffer_.data() + had, kReadChunk, &got);
    buffer_.resize(had + got);
    file_->position += got;
    if (!ok || got == 0) atEnd_ = true;
    return got > 0;
}

bool TextLineReader::Next(std::string& line, std::string* whole) {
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

// A link is written through: the file it leads to is the one replaced. Links of
// links are followed a few steps; a relative target counts from the link's folder.
std::string ThroughLinks(std::string path) {
    for (int step = 0; step < 16; ++step) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        const std::string::size_type slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return path;
}

// False for an existing regular file that nobody may write: it is not replaced.
bool MayReplace(const std::string& path, struct stat& old, bool& exists) {
    exists = ::stat(path.c_str(), &old) == 0;
    return !(exists && S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0);
}

}  // namespace

FileReplacement::FileReplacement(const char* name, WriteNotice notice, const char* tempPrefix) {
    if (name == nullptr || *name == '\0') return;
    bool otherCase = false;
    target_ = ThroughLinks(host::WriteTargetName(name, &otherCase));
    struct stat old {};
    bool exists = false;
    const bool allowed = MayReplace(target_, old, exists);
    const auto attempt = [&] { return allowed ? CreateSibling(target_, tempPrefix, sibling_) : -1; };
    fd_ = attempt();
    if (notice == WriteNotice::Reported) {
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
    }
    // The new file keeps the permissions of the one it replaces.
    if (fd_ >= 0 && exists && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
}

FileReplacement::~FileReplacement() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(sibling_.c_str());
    EndLiveReplacement(sibling_);
}

bool FileReplacement::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileReplacement::Commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && ::rename(sibling_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(sibling_.c_str());
    EndLiveReplacement(sibling_);
    return ok;
}

bool ReplaceFileContents(const char* name, const std::string& text, WriteNotice notice) {
    FileReplacement file(name, notice);
    return file.Opened() && file.Write(text.data(), text.size()) && file.Commit();
}

void RemoveStaleWriteBackFiles(const char* folder) {
    const std::string given = folder ? host::NativeFileName(folder) : std::string();
    DIR* listing = ::opendir(given.empty() ? "." : given.c_str());
    if (listing == nullptr) return;
    const std::string inFolder = given.empty() || given.back() == '/' ? given : given + "/";
    const long self = static_cast<long>(::getpid());
    LiveReplacements& live = Live();
    while (const dirent* entry = ::readdir(listing)) {
        // Only names CreateSibling and the download make: "<prefix><process>-<number>.tmp".
        const char* rest = nullptr;
        bool writeBack = false;
        for (const char* prefix : {kWriteBackTempPrefix, kDownloadTempPrefix}) {
            if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) {
                rest = entry->d_name + std::strlen(prefix);
                writeBack = prefix == kWriteBackTempPrefix;
            }
        }
        long pid = 0;
        unsigned number = 0;
        int used = 0;
        if (rest == nullptr || std::sscanf(rest, "%ld-%u.tmp%n", &pid, &number, &used) != 2 || rest[used] != '\0' ||
            used == 0 || pid <= 0)
            continue;
        const std::string path = inFolder + entry->d_name;
        if (pid == self) {
            // A write-back file of this process's number: one under way, or the
            // leftover of an earlier process that had the same number. A download of
            // this process is its own business.
            if (!writeBack) continue;
            const std::lock_guard<std::mutex> hold(live.lock);
            if (live.names.count(entry->d_name) == 0) ::unlink(path.c_str());
            continue;
        }
        // A write-back or download of another process still running is its own business.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlink(path.c_str());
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

bool TakePendingWriteBack(const char* name, std::string& text) {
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
