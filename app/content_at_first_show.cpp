#include "app/content_at_first_show.h"

#include <utility>

#include "app/main_window.h"
#include "ui/window_content.h"

namespace kamuro::shell {

ContentAtFirstShow::ContentAtFirstShow(MainWindow& window, std::function<ui::WindowContent*()> make)
{
    window.setContentMaker([this, make = std::move(make)]() -> QWidget* {
        m_content = make();
        m_content->setUpdateStatus(m_update);
        return m_content;
    });
}

void ContentAtFirstShow::report(const ui::UpdateReport& report)
{
    // Once made, the content keeps the status itself.
    if (m_content) {
        m_content->report(report);
    } else {
        ui::merge(m_update, report);
    }
}

} // namespace kamuro::shell
