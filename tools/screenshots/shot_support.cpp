#include "tools/screenshots/shot_support.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

namespace shots {

bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

Json sampleLink()
{
    return Json{{"server", "https://kamuro.ru/kamuro/app/"},
                {"deviceId", "dev-7"},
                {"deviceName", "ЦЕХ-1"},
                {"workspace", {{"name", "Цех на Садовой"}}}};
}

void writeStorage(const QString& path, const Json& extra)
{
    Json storage = Json::object();
    storage["kamuro-cex:link"] = sampleLink().dump();
    storage["kamuro-cex:key"] = "dev-7.0123456789abcdef";
    for (const auto& [key, value] : extra.items()) storage["kamuro-cex:" + key] = value.dump();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(storage.dump()));
}

void save(QWidget& window, const QString& folder, const Picture& picture, kamuro::ui::Scheme scheme)
{
    window.resize(picture.width, picture.height);
    window.show();
    waitUntil([] { return false; }, 300); // let layouts and the window system settle
    const QString file = QDir(folder).filePath(
        QStringLiteral("%1-%2.png")
            .arg(QLatin1String(picture.name), scheme == kamuro::ui::Scheme::Dark ? "dark" : "light"));
    if (!window.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    window.hide();
}

} // namespace shots
