#include "tests/app/update/minisign_signer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "core/base64.h"

namespace kamuro::update::test {

namespace {

std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool runMinisign(const QStringList& arguments, std::string* why)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("minisign"), arguments);
    process.closeWriteChannel();
    const bool ran = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0;
    if (!ran && why) *why = "minisign failed: " + process.readAllStandardError().toStdString();
    return ran;
}

} // namespace

bool MinisignSigner::make(std::string* why)
{
    if (QStandardPaths::findExecutable("minisign").isEmpty()) {
        *why = "the minisign program is not installed (scripts/install-deps installs it)";
        return false;
    }
    if (!m_dir.isValid()) {
        *why = "no temporary folder";
        return false;
    }
    return runMinisign({"-G", "-W", "-p", m_dir.filePath("key.pub"), "-s", m_dir.filePath("key.sec")}, why);
}

std::string MinisignSigner::publicKeyFile() const { return readFile(m_dir.filePath("key.pub")); }

std::string MinisignSigner::publicKeyBase64() const { return base64Encode(publicKeyFile()); }

std::string MinisignSigner::sign(const std::string& bytes, bool legacy, const std::string& trustedComment) const
{
    const QString file = m_dir.filePath("signed.bin");
    const QString signature = m_dir.filePath("signed.bin.minisig");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    out.close();
    QStringList arguments{"-S",      "-s", m_dir.filePath("key.sec"),
                          "-m",      file, "-x",
                          signature, "-t", QString::fromStdString(trustedComment)};
    if (legacy) arguments << "-l";
    QFile::remove(signature);
    return runMinisign(arguments, nullptr) ? readFile(signature) : std::string();
}

} // namespace kamuro::update::test
