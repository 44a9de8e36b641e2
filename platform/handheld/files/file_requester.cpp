// The console has no file dialog: the name is typed on the screen.
#include "files/file_requester.h"

#include "platform/input_commands.h"

namespace corvane {

RuntimeString ShowFileRequester(double /*openFlag*/, const RuntimeString& /*filter*/) {
    RuntimeString text("File:");
    ReadLineInput(text, 0, 100);
    return text;
}

}  // namespace corvane
