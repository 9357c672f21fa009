// X protocol errors. Xlib's own handler prints the error and ends the process, so a request that
// names a window which went away meanwhile (a dialog closed while an event for it was still on its
// way) would take the whole program down. The toolkit's handler logs the error and goes on.
#pragma once

namespace kestova::ui::internal {

// Installs the handler when the video driver is X11 (nothing otherwise). Called once video runs,
// after SDL has installed its own.
void install_x_error_handler();

}  // namespace kestova::ui::internal
