// The network play commands of the language: host or join a session, register
// players, send and take text messages, ask the host about the players, leave.
// Ids and ports come as text, read as numbers truncated toward zero; ids go back as
// number text. Commands that need the host's answer wait for it (about five seconds
// at most). None of them ends the program.
#pragma once

#include "core/runtime_string.h"
#include "net/net_session.h"

namespace corvane {

// The leading name parameters of HostSession and JoinSession belong to the language's
// call form; the commands do not read them.
double HostSession(const RuntimeString& sessionName, const RuntimeString& port);
double JoinSession(const RuntimeString& playerName, const RuntimeString& host, const RuntimeString& port);
RuntimeString ListLocalAddresses();
RuntimeString RegisterLocalPlayer(const RuntimeString& name);
double SendTextMessage(const RuntimeString& sender, const RuntimeString& addressee, const RuntimeString& message);
RuntimeString TakePlayerMessage(const RuntimeString& id);
RuntimeString LastMessageSender();
double SendLeaveMessage(const RuntimeString& id);
double QueryPlayerCount();
RuntimeString QueryPlayerIdByIndex(double index);
RuntimeString QueryPlayerName(const RuntimeString& id);

// Ends the session thread, closes the session's sockets and deletes every player.
void StopNetSession(NetSession& session);
// Fresh sockets, ids and socket-layer state for a new session.
void ResetNetSession(NetSession& session);
// Sends the query (type, text length and text filled in by the caller) from the
// control player and waits for the host's first answer, which replaces the message;
// its type is not compared with the query's. False without an answer in time.
bool SendServerQuery(NetSession& session, NetMessage& message);

}  // namespace corvane
