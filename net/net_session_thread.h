// The session thread: registers the program's new players with the host, reads the
// program's connection and, on the host, accepts, reads and serves the clients. It
// works in passes with a 10 ms sleep after each; the main thread waits for it by
// polling.
#pragma once

#include <cstdint>
#include <deque>

#include "net/net_session.h"

namespace corvane {

inline constexpr int kSessionPassSleepMs = 10;
inline constexpr int kWaitChecks = 250;
inline constexpr int kWaitCheckMs = 20;
inline constexpr int kStopCheckMs = 50;
// Readable client sockets served in one pass.
inline constexpr int kPollListSize = 100;

// What the thread keeps for itself between passes.
struct SessionThreadState {
    nl::Group group = -1;
    // Local players whose registration went out, in send order: the host answers in
    // that order. A record deleted after giving up leaves a null entry, so its late
    // answer is still matched to it and not to the next player.
    std::deque<NetPlayer*> awaitingIds;
    NetMessage buffer;
};

// One pass; false when the thread must leave (stop requested or a fatal accept error).
// The thread's exit path is not part of it.
bool RunSessionPass(NetSession& session, SessionThreadState& state);
// The thread function: passes until a stop, then the exit path.
void NetSessionThread(void* session);
// Sets the flags and starts the thread; false (and not running) when it cannot start.
bool StartSessionThread(NetSession& session);
// Waits for the id of `player`, which the caller has just appended to localPlayers:
// the id, or -1 after 250 checks 20 ms apart (the record is then given up: -2), or at
// once when the record has gone.
std::int32_t WaitForPlayerId(NetSession& session, NetPlayer* player);
// Asks the thread to end and waits until it has.
void StopSessionThread(NetSession& session);

}  // namespace corvane
