#pragma once
// What the update tests share: files read and written whole, and a partial
// update record told as one line.

#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/update/self_updater.h"
#include "tests/app/update/minisign_signer.h"
#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"
#include "ui/update_status.h"

namespace kamuro::update::test {

// The program's file before and after an update, as the tests publish it.
inline const std::string kOld = "old program";
inline const std::string kNew = "#!/bin/sh\necho new program\n";
inline const std::string kChecking = R"(checking=true error="")";

// The last report of a failed run.
inline std::string failed(const std::string& error)
{
    return "checking=false error=\"" + error + "\" installing=false";
}

inline std::string readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

inline void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A partial record as one line: only the fields it sets, in record order.
inline std::string describe(const ui::UpdateReport& report)
{
    const auto text = [](const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "null"; };
    std::string line;
    const auto add = [&line](const std::string& part) { line += (line.empty() ? "" : " ") + part; };
    if (report.checking) add(std::string("checking=") + (*report.checking ? "true" : "false"));
    if (report.available) add("available=" + text(*report.available));
    if (report.error) add("error=\"" + *report.error + "\"");
    if (report.installing) add(std::string("installing=") + (*report.installing ? "true" : "false"));
    if (report.checkedAt) add("checkedAt=" + text(*report.checkedAt));
    return line;
}

// A loopback update server (portal-sim's update routes) serving the folder
// updates(), a signing key, and the "installed" program's file.
class UpdateServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!m_signer.make(&why)) GTEST_SKIP() << why;
        ASSERT_TRUE(QDir().mkpath(updates()));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("install")));
        writeFile(executable(), kOld);
        m_server = std::make_unique<portal_sim::PortalServer>(m_portal, updates().toStdString());
        m_port = m_server->start(0);
    }

    QString updates() const { return m_dir.filePath("updates"); }
    QString executable() const { return m_dir.filePath("install/kamuro-cex"); }
    std::string url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/kamuro/app/download/cex/" + name;
    }

    UpdaterSettings settings(int timeoutMs = 30000) const
    {
        UpdaterSettings settings;
        settings.manifest = QUrl(QString::fromStdString(url("latest.json")));
        settings.publicKey = m_signer.publicKeyBase64();
        settings.timeoutMs = timeoutMs;
        settings.executable = executable().toStdString();
        settings.arguments = {"--hidden"};
        return settings;
    }

    QTemporaryDir m_dir;
    MinisignSigner m_signer;
    portal_sim::Portal m_portal;
    std::unique_ptr<portal_sim::PortalServer> m_server;
    int m_port = 0;
};

} // namespace kamuro::update::test
