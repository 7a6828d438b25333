#pragma once
// The program's icon: the tray image and the default window icon.
//
// The images are Qt resources ":/icons/kamuro-cex-{size}.png" of the sizes
// below, built from icons/kamuro-cex.svg. Linking kamuro_icons (CMake) is
// enough for them to be there at start: qt_add_resources links the resource
// object into the program itself, so the linker cannot drop it as it would an
// unreferenced member of an archive. initIcons() registers them explicitly for
// builds that link only the archive; calling it more than once is harmless.

#include <QIcon>
#include <QString>

#include <array>

namespace kamuro::assets {

inline constexpr std::array<int, 7> kIconSizes = {16, 24, 32, 48, 64, 128, 256};

// ":/icons/kamuro-cex-{size}.png".
QString iconResourcePath(int size);

// One QIcon holding every size; Qt picks the nearest for the tray and title.
// Null when the images are missing from the build.
QIcon programIcon();

// Registers the icon resources (see above).
void initIcons();

} // namespace kamuro::assets
