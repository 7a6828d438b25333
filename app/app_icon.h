#pragma once
// The program's icon (window and tray), drawn for this product and built
// into the executable at every size the system may ask for.

#include <QIcon>

namespace kamuro::shell {

// Null when the images are missing from the build: the program then does
// not start ("no icon").
QIcon appIcon();

} // namespace kamuro::shell
