#include "app/app_icon.h"

#include <QFile>

namespace kamuro::shell {

QIcon appIcon()
{
    static constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (int size : kSizes) {
        const QString path = QStringLiteral(":/icons/kamuro-cex-%1.png").arg(size);
        if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}

} // namespace kamuro::shell
