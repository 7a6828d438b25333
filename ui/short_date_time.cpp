#include "ui/short_date_time.h"

#include <QDateTime>

namespace kamuro::ui {

QString shortDateTime(const QString& iso)
{
    const QDateTime time = QDateTime::fromString(iso.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid()) return QString();
    return time.toLocalTime().toString(QStringLiteral("dd.MM, HH:mm"));
}

} // namespace kamuro::ui
