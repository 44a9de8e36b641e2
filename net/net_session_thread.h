// The session thread: registers the program's new players with the host, reads the
// program's connection and, on the host, accepts, reads and serves the clients. It
// works in passes with a 10 ms sleep after each; the main thread waits for it by
// polling.
//
// One pass, in this order (the steps the code refers to):
//   1. Stop check: leave when a stop was requested.
//   2. Local players: delete those given up, send the registration of new ones.
//   3. Read the program's own connection into `incoming`.
//   4. Host only: accept the pending connections, up to a bound (in a full group the
//      oldest connection that has not registered gives way), close connections that
//      have not registered a player in time, send what earlier writes left, read each
//      readable client once.
//   5. Deliver text messages to the local players' queues.
//   6. Host only: serve what the clients sent (relay texts, register, leave, answer
//      queries).
//   7. Take the host's answers: ids for waiting local players, replies for queries.
//   8. Delete what is left in `incoming`; sleep.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "net/net_session.h"

namespace corvane {

inline constexpr int kSessionPassSleepMs = 10;
inline constexpr int kWaitChecks = 250;
inline constexpr int kWaitCheckMs = 20;
inline constexpr int kStopCheckMs = 50;
// Connections accepted in one pass. Taking every pending one keeps the system's listen
// queue short however fast peers connect and close again, so a program that joins
// waits a pass, not behind thousands of connections. Half the group: each newcomer may
// close the oldest connection that registered nobody, and while registered players
// hold no more than the other half, the newcomers of one pass never close one another:
// every connection is read at least in the pass that accepted it.
inline constexpr int kAcceptsPerPass = nl::kGroupCapacity / 2;
// Readable client sockets served in one pass, one message each. The group poll lists
// them in turn, so with at most kGroupCapacity sockets every readable one is served
// within two passes, however many peers always have a packet waiting.
inline constexpr int kPollListSize = 100;
// Messages read from the program's own connection in one pass; the rest waits for the
// next pass. A host serves at most kPollListSize messages a pass and sends a program
// one copy of each per player there, so 1,024 keeps up with a host serving programs of
// up to ten players at full speed, while a host that floods costs the reader at most
// this many message buffers (about 1 MB) a pass, and the pass always ends.
inline constexpr int kOwnReadsPerPass = 1024;
// Answers kept for the query that waits for one. The main thread asks one question at
// a time and empties `replies` before each, so an honest host leaves one answer there,
// or two when a query timed out just before; past this bound a new answer is dropped
// (the waiting query takes the first). 16 answers are about 17 KB.
inline constexpr int kRepliesKept = 16;

// A client connection the host accepted over which no player has registered yet.
struct UnregisteredConnection {
    nl::Socket socket = nl::kInvalid;
    std::chrono::steady_clock::time_point accepted;
};

// What the thread keeps for itself between passes.
struct SessionThreadState {
    nl::Group group = -1;
    std::vector<UnregisteredConnection> unregistered;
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
// the id, or -1 after 250 checks 20 ms apart (the record is then marked
// kPlayerIdGivenUp), or at once when the record has gone.
std::int32_t WaitForPlayerId(NetSession& session, NetPlayer* player);
// Asks the thread to end and waits until it has.
void StopSessionThread(NetSession& session);

}  // namespace corvane
