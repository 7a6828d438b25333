#pragma once

#include <QString>

namespace kamuro::ui {

// An ISO 8601 time text shown in local time as "dd.MM, HH:mm" (24-hour
// clock); an unreadable time gives "".
QString shortDateTime(const QString& iso);

} // namespace kamuro::ui
