#include "tests/ui/ui_test_support.h"

#include <ctime>

#include <QTest>
#include <QTextDocumentFragment>

namespace kamuro::test {

namespace {

QCoro::Task<> ended(QCoro::Task<> task, bool& done)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    done = true;
}

} // namespace

QString shownText(const QLabel* label)
{
    QString text = Qt::mightBeRichText(label->text()) || label->textFormat() == Qt::RichText
                       ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                       : label->text();
    return text.replace(QChar(0x00A0), u' ');
}

void useZoneUtcPlus5()
{
    // POSIX and the Windows C run time read the same form: name, offset west.
    qputenv("TZ", "KMR-5");
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

bool finish(QCoro::Task<> task)
{
    bool done = false;
    auto watcher = ended(std::move(task), done);
    return eventually([&] { return done; });
}

} // namespace kamuro::test
