// The window application: started with no option, the program shows the scene in a window of its
// own (GTK and WebKitGTK, in the window module, loaded only now), serves it through the scene's
// server, runs the update timers and, in debugging mode, probes the scene once from outside.
// runWindow runs on the main thread and does not return while the window runs.
#pragma once

namespace zirta {

// Runs the window application; `replace` takes the place of a copy that runs. Returns 0 after an
// Italian line when there is no display or no window module; otherwise the process ends with the
// window (by _exit, after flushing standard output: calls of the scene may still be running).
int runWindow(bool replace);

}  // namespace zirta
