// Drives the network commands from its standard input, one command per line, and
// answers each on its own line starting with "=". Used by the multi-process tests.
//
//   host PORT | join HOST PORT ("-" for no host) | register NAME | count | id INDEX
//   name ID | send FROM TO TEXT... | take ID | sender | leave ID | shutdown
//   load FROM COUNT        broadcast COUNT texts "FROM:i", i from 0
//   drain ID COUNT MS      take texts of player ID until COUNT arrived or MS passed,
//                          checking that each sender's numbers come in order
//   memory                 peak and current resident size of this process, in kB
//   kept                   answers waiting for a query, then each local player's
//                          waiting texts, in list order
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "core/runtime_state.h"
#include "net/net_commands.h"
#include "net/net_session.h"

namespace {

using namespace corvane;

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

std::string Number(double v) { return RuntimeString(v).CStr(); }

std::string Drain(const std::string& id, long expected, long ms) {
    std::map<std::string, long> nextFrom;
    long got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got < expected && std::chrono::steady_clock::now() < end) {
        const RuntimeString text = TakePlayerMessage(id.c_str());
        if (text.Length() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const std::string t = text.CStr();
        const std::size_t colon = t.find(':');
        const std::string sender = LastMessageSender().CStr();
        if (colon == std::string::npos || t.substr(0, colon) != sender)
            return "bad sender " + sender + " text " + t;
        const long seq = std::atol(t.c_str() + colon + 1);
        if (seq != nextFrom[sender]) return "bad order from " + sender + ": " + std::to_string(seq);
        ++nextFrom[sender];
        ++got;
    }
    return "ok " + std::to_string(got);
}

std::string Memory() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return "unknown";
    char line[256];
    std::string peak = "?", now = "?";
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %255s", line) == 1) peak = line;
        else if (std::sscanf(line, "VmRSS: %255s", line) == 1) now = line;
    }
    std::fclose(f);
    return peak + " " + now;
}

std::string Kept(NetSession& s) {
    nl::MutexLock(s.lock);
    std::string kept = std::to_string(s.replies.count);
    for (const NetPlayer* p = s.localPlayers.head; p; p = p->next) kept += " " + std::to_string(p->messages.count);
    nl::MutexUnlock(s.lock);
    return kept;
}

}  // namespace

int main() {
    runtime.network = CreateNetSession();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, a, b;
        in >> cmd;
        std::string answer;
        if (cmd == "host") {
            in >> a;
            answer = Number(HostSession("", a.c_str()));
        } else if (cmd == "join") {
            in >> a >> b;
            answer = Number(JoinSession("", a == "-" ? "" : a.c_str(), b.c_str()));
        } else if (cmd == "register") {
            answer = RegisterLocalPlayer(Rest(in).c_str()).CStr();
        } else if (cmd == "count") {
            answer = Number(QueryPlayerCount());
        } else if (cmd == "id") {
            in >> a;
            answer = QueryPlayerIdByIndex(std::atof(a.c_str())).CStr();
        } else if (cmd == "name") {
            in >> a;
            answer = QueryPlayerName(a.c_str()).CStr();
        } else if (cmd == "send") {
            in >> a >> b;
            answer = Number(SendTextMessage(a.c_str(), b.c_str(), Rest(in).c_str()));
        } else if (cmd == "take") {
            in >> a;
            answer = TakePlayerMessage(a.c_str()).CStr();
        } else if (cmd == "sender") {
            answer = LastMessageSender().CStr();
        } else if (cmd == "leave") {
            in >> a;
            answer = Number(SendLeaveMessage(a.c_str()));
        } else if (cmd == "shutdown") {
            ShutdownNetSession();
            answer = "ok";
        } else if (cmd == "load") {
            long count = 0;
            in >> a >> count;
            long failed = 0;
            for (long i = 0; i < count; ++i) {
                const std::string text = a + ":" + std::to_string(i);
                if (SendTextMessage(a.c_str(), "0", text.c_str()) != 1) ++failed;
            }
            answer = "sent " + std::to_string(count - failed);
        } else if (cmd == "drain") {
            long count = 0, ms = 0;
            in >> a >> count >> ms;
            answer = Drain(a, count, ms);
        } else if (cmd == "memory") {
            answer = Memory();
        } else if (cmd == "kept") {
            answer = Kept(*runtime.network);
        } else {
            answer = "unknown command";
        }
        std::cout << "=" << answer << std::endl;
    }
    ShutdownNetSession();
    return 0;
}
