#include "ui/update_status.h"

namespace kamuro::ui {

void merge(UpdateStatus& status, const UpdateReport& report)
{
    if (report.checking) status.checking = *report.checking;
    if (report.available) status.available = *report.available;
    if (report.error) status.error = *report.error;
    if (report.installing) status.installing = *report.installing;
    if (report.checkedAt) status.checkedAt = *report.checkedAt;
}

} // namespace kamuro::ui
