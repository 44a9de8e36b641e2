// The network object's part in the program's life: made at start-up, stopped and
// freed by the shutdown.
#include "net/session_lifetime.h"

#include "core/runtime_state.h"
#include "net/net_session.h"

namespace corvane {

void StartNetwork() { runtime.network = CreateNetSession(); }

void StopNetwork() { ShutdownNetSession(); }

}  // namespace corvane
