#include "assets/icons.h"

#include <QFile>
#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE names a function of the global namespace.
static void registerIconResources() { Q_INIT_RESOURCE(icons); }

namespace kamuro::assets {

QString iconResourcePath(int size) { return QStringLiteral(":/icons/kamuro-cex-%1.png").arg(size); }

QIcon programIcon()
{
    QIcon icon;
    for (const int size : kIconSizes) {
        const QString path = iconResourcePath(size);
        if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}

void initIcons() { registerIconResources(); }

} // namespace kamuro::assets
