// The network object's part in the program's life.
#pragma once

namespace corvane {

void StartNetwork();
void StopNetwork();

}  // namespace corvane
