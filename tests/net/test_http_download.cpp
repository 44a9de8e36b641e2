// The download command against a real web server (Python's http.server) and a small
// server with odd replies, all on 127.0.0.1. A failed download leaves the old file.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "core/runtime_state.h"
#include "files/text_file_io.h"
#include "net/http_download.h"
#include "net/net_commands.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;
using glintmaze_test::ReadFile;
using glintmaze_test::WriteFile;

const std::string kOld = "OLD CONTENT\r\n";

std::set<std::string> FolderEntries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// A web server on 127.0.0.1 for one request: it keeps the request it was sent and
// answers `reply`.
class RecordingServer {
public:
    explicit RecordingServer(std::string reply)
        : thread_([this, reply = std::move(reply)] {
              net_test::RawConnection c = listener_.Accept(3000);
              if (!c.Valid()) return;
              char buffer[512];
              pollfd p{c.Fd(), POLLIN, 0};
              while (request_.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 3000) == 1) {
                  const ssize_t n = ::recv(c.Fd(), buffer, sizeof buffer, 0);
                  if (n <= 0) break;
                  request_.append(buffer, static_cast<std::size_t>(n));
              }
              c.SendBytes(reply);
          }) {}
    ~RecordingServer() { Request(); }
    int Port() const { return listener_.Port(); }
    // What the server was sent; empty when no request came.
    const std::string& Request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    net_test::RawListener listener_;
    std::string request_;
    std::thread thread_;
};

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = glintmaze_test::MakeFreshTempDir();
        target_ = dir_ + "target.bin";
        WriteFile(target_, kOld);
        SetDownloadInactivityLimit(30000);
        SetDownloadTimeLimit(300000);
    }
    void TearDown() override {
        SetDownloadInactivityLimit(30000);
        SetDownloadTimeLimit(300000);
        glintmaze_test::RemoveTree(dir_);
    }
    double Fetch(int port, const std::string& path, const std::string& host = "127.0.0.1") {
        return DownloadHttpFile(host.c_str(), path.c_str(), port, target_.c_str());
    }
    // Only the target is left in the folder: no temporary file stays behind.
    void ExpectOnlyTarget() { EXPECT_EQ(FolderEntries(dir_), std::set<std::string>{"target.bin"}); }
    std::string dir_;
    std::string target_;
};

// The system's Python: a version manager's launcher in front of it costs seconds.
std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string OddServerScript() { return std::string(GLINTMAZE_SOURCE_DIR) + "/tests/net/data/http_odd_server.py"; }

TEST_F(HttpDownloadTest, DocumentsFromARealWebServerArriveWhole) {
    const std::string site = glintmaze_test::MakeFreshTempDir();
    std::string doc;
    for (int i = 0; i < 200000; ++i) doc += static_cast<char>((i * 13) & 0xFF);  // every byte value, many reads
    WriteFile(site + "doc.bin", doc);
    WriteFile(site + "small.txt", "small\n");
    net_test::PythonServer server({Python(), "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site});
    ASSERT_GT(server.Port(), 0);

    EXPECT_EQ(Fetch(server.Port(), "/doc.bin"), 1);
    EXPECT_EQ(ReadFile(target_) == doc, true);
    EXPECT_EQ(Fetch(server.Port(), "/small.txt", "localhost"), 1);
    EXPECT_EQ(ReadFile(target_), "small\n");
    ExpectOnlyTarget();
    // An error page is no document: the file stays as it was.
    EXPECT_EQ(Fetch(server.Port(), "/no-such-file"), 0);
    EXPECT_EQ(ReadFile(target_), "small\n");
    ExpectOnlyTarget();
    glintmaze_test::RemoveTree(site);
}

TEST_F(HttpDownloadTest, OddRepliesGiveTheResultAndFileTheRulesSay) {
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    ASSERT_GT(server.Port(), 0);
    std::string big;
    for (int i = 0; i < 300000; ++i) big += static_cast<char>((i * 7 + 3) % 251);
    struct Case {
        const char* path;
        double result;
        std::string file;  // what the target holds afterwards
    };
    const Case cases[] = {
        {"/noend", 0, kOld},  // closed before the header ended: no document
        // Not 2xx: no document, whatever the body.
        {"/redirect", 0, kOld},
        {"/moved", 0, kOld},
        {"/missing", 0, kOld},
        {"/error", 0, kOld},
        {"/short", 0, kOld},  // fewer bytes than Content-Length promised
        {"/sized", 1, "0123456789"},
        {"/longer", 1, "more than promised"},  // more than promised: stored whole
        {"/nocontent", 1, ""},
        {"/lf", 1, "LF body\r\n"},
        {"/split", 1, "split body"},             // the header's end spans two reads
        {"/exact", 1, "\r\n\r\nexact body"},     // header ends with a read: the next is body whole
        {"/big", 1, big},
        {"/reset", 0, kOld},                     // broken off: the old file stays
    };
    for (const Case& c : cases) {
        WriteFile(target_, kOld);
        EXPECT_EQ(Fetch(server.Port(), c.path), c.result) << c.path;
        EXPECT_TRUE(ReadFile(target_) == c.file) << c.path << ": " << ReadFile(target_).substr(0, 80);
        ExpectOnlyTarget();
    }
}

TEST_F(HttpDownloadTest, TheRequestIsAPlainHttp10Get) {
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    ASSERT_EQ(Fetch(server.Port(), "/echo"), 1);
    EXPECT_EQ(ReadFile(target_),
              "GET /echo HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Corvane game\r\n\r\n");
}

TEST_F(HttpDownloadTest, AStalledTransferEndsAtTheInactivityLimit) {
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    SetDownloadInactivityLimit(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch(server.Port(), "/stall"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(ReadFile(target_), kOld);
    ExpectOnlyTarget();
}

// However steadily the bytes come, the whole download ends at its time limit.
TEST_F(HttpDownloadTest, ATrickleEndsAtTheTimeLimit) {
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    SetDownloadTimeLimit(300);
    EXPECT_EQ(Fetch(server.Port(), "/trickle"), 0);
    EXPECT_EQ(ReadFile(target_), kOld);
    ExpectOnlyTarget();
}

// A download killed half-way leaves its temporary file; the clean-up of stale
// temporary files removes it once its process has gone, and nothing else.
TEST_F(HttpDownloadTest, TheTemporaryFileOfAKilledDownloadIsRemovedAsStale) {
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    const int port = server.Port();
    const std::string target = target_;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(static_cast<int>(DownloadHttpFile("127.0.0.1", "/stall", port, target.c_str())));
    ASSERT_GT(child, 0);
    const bool started = glintmaze_test::WaitUntil([&] { return FolderEntries(dir_).size() == 2; }, 10000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(started);
    // A download of this process under way keeps its file.
    FileReplacement mine((dir_ + "mine.bin").c_str(), WriteNotice::Quiet, kDownloadTempPrefix);
    ASSERT_TRUE(mine.Opened());
    WriteFile(dir_ + "movie.part3-1", "a user's file");
    RemoveStaleWriteBackFiles(dir_.c_str());
    EXPECT_EQ(FolderEntries(dir_).size(), 3u);
    EXPECT_EQ(FolderEntries(dir_).count("movie.part3-1"), 1u);
    EXPECT_TRUE(mine.Write("mine", 4) && mine.Commit());
    EXPECT_EQ(FolderEntries(dir_), (std::set<std::string>{"target.bin", "mine.bin", "movie.part3-1"}));
    EXPECT_EQ(ReadFile(target_), kOld);
}

TEST_F(HttpDownloadTest, FailuresBeforeTheTransferLeaveEverythingAlone) {
    const int closedPort = net_test::FreePort();
    EXPECT_EQ(Fetch(closedPort, "/x"), 0);
    EXPECT_EQ(Fetch(closedPort, "/x", "no-such-host.invalid"), 0);
    EXPECT_EQ(Fetch(closedPort, "/x", ""), 0);
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    EXPECT_EQ(Fetch(server.Port(), "/" + std::string(5000, 'p')), 0);  // does not fit the request
    EXPECT_EQ(ReadFile(target_), kOld);
    ExpectOnlyTarget();
}

// Without a file the request goes out all the same (a script that posts a score and
// drops the answer), the body is read and dropped, and the answer is the transfer's.
TEST_F(HttpDownloadTest, AFileThatCannotBeMadeDoesNotStopTheTransfer) {
    const std::string noFolder = dir_ + "missing/dir/file";
    struct Case {
        std::string file;
        std::string reply;
        double result;
    };
    const Case cases[] = {
        {noFolder, "HTTP/1.0 200 OK\r\n\r\nscore kept", 1},
        {"", "HTTP/1.0 200 OK\r\n\r\nscore kept", 1},
        {noFolder, "HTTP/1.0 404 Not Found\r\n\r\nno such page", 0},
        {"", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort", 0},
    };
    for (const Case& c : cases) {
        RecordingServer server(c.reply);
        EXPECT_EQ(DownloadHttpFile("127.0.0.1", "/score?points=9", server.Port(), c.file.c_str()), c.result)
            << c.file << " " << c.reply;
        EXPECT_EQ(server.Request(),
                  "GET /score?points=9 HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Corvane game\r\n\r\n");
    }
    ExpectOnlyTarget();
}

// The file is replaced as deleting it and making it anew replaces it: a link by a
// file of its own, and in a folder that may not be changed the file itself.
TEST_F(HttpDownloadTest, ADownloadReplacesALinkAndWritesInAFolderThatMayNotBeChanged) {
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    ASSERT_GT(server.Port(), 0);
    ASSERT_EQ(::symlink(target_.c_str(), (dir_ + "link.bin").c_str()), 0);
    EXPECT_EQ(DownloadHttpFile("127.0.0.1", "/sized", server.Port(), (dir_ + "link.bin").c_str()), 1);
    struct stat st {};
    ASSERT_EQ(::lstat((dir_ + "link.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(dir_ + "link.bin"), "0123456789");
    EXPECT_EQ(ReadFile(target_), kOld);
    ::unlink((dir_ + "link.bin").c_str());

    // Without privileges the folder's mode holds for root too. An error page leaves
    // the file whole; a document replaces its bytes.
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const int port = server.Port();
    const std::string target = target_;
    const int answer = glintmaze_test::RunWithoutPrivileges([&] {
        const double missing = DownloadHttpFile("127.0.0.1", "/missing", port, target.c_str());
        const bool kept = ReadFile(target) == kOld;
        const double sized = DownloadHttpFile("127.0.0.1", "/sized", port, target.c_str());
        return missing == 0 && kept && sized == 1 ? 0 : 1;
    });
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadFile(target_), "0123456789");
    ExpectOnlyTarget();
}

// The download starts and ends its own use of the socket layer: a running session
// keeps its sockets and its non-blocking reads.
TEST_F(HttpDownloadTest, ARunningSessionSurvivesADownload) {
    runtime.network = CreateNetSession();
    ASSERT_EQ(HostSession("", std::to_string(net_test::FreePort()).c_str()), 1);
    ASSERT_STREQ(RegisterLocalPlayer("Ann").CStr(), "101");
    net_test::PythonServer server({Python(), "-u", OddServerScript()});
    EXPECT_EQ(Fetch(server.Port(), "/lf"), 1);
    EXPECT_EQ(Fetch(server.Port(), "/noend"), 0);
    EXPECT_EQ(QueryPlayerCount(), 1);
    EXPECT_STREQ(RegisterLocalPlayer("Bob").CStr(), "103");
    ShutdownNetSession();
}

}  // namespace
