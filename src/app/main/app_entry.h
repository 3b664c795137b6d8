#pragma once

namespace varnelo {

// The application logic's entry, called by the host program: sets up the application object,
// the right-to-left Arabic interface and the databases, shows the main window and runs the event
// loop. Gives the exit status.
int runVarneloApp(int argc, char **argv);

} // namespace varnelo
