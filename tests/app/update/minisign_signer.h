#pragma once
// Helpers of the updater's tests. A minisign key pair made by the minisign program for one test, and
// signatures made with it: the independent signer our verifier must accept.

#include <exception>
#include <functional>
#include <string>

#include <QTemporaryDir>

namespace kamuro::update::test {

// The message of what `action` throws, or "(no error)".
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

class MinisignSigner {
public:
    // Makes the key pair (no password); false with the reason when the
    // minisign program is missing or fails.
    bool make(std::string* why);

    std::string publicKeyFile() const;   // the .pub text
    std::string publicKeyBase64() const; // its Base64, as built into the program

    // The .minisig text for `bytes`: prehashed ("ED", minisign's default) or
    // legacy ("Ed", -l), with `trustedComment`. Empty when minisign fails.
    std::string sign(const std::string& bytes, bool legacy = false,
                     const std::string& trustedComment = "kamuro-cex test installer") const;

private:
    QTemporaryDir m_dir;
};

} // namespace kamuro::update::test
