// Our minisign verifier against signatures the minisign program made in the
// test: both algorithms, both written forms, and every way one can be wrong.

#include <gtest/gtest.h>

#include <string>

#include "app/update/minisign.h"
#include "core/base64.h"
#include "tests/app/update/minisign_signer.h"

namespace kamuro::update {
namespace {

using test::errorOf;
using test::MinisignSigner;

const std::string kInstaller = std::string("MZ\x90\0setup program bytes\n", 24);

class Minisign : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!m_signer.make(&why) || !m_other.make(&why)) GTEST_SKIP() << why;
    }

    std::string verify(const std::string& key, const std::string& signature, const std::string& bytes)
    {
        return errorOf([&] { verifyMinisign(parseMinisignPublicKey(key), parseMinisignSignature(signature), bytes); });
    }

    MinisignSigner m_signer;
    MinisignSigner m_other;
};

TEST_F(Minisign, GoodSignaturesVerifyInEveryForm)
{
    const std::string prehashed = m_signer.sign(kInstaller);
    const std::string legacy = m_signer.sign(kInstaller, true);
    ASSERT_FALSE(prehashed.empty());
    ASSERT_FALSE(legacy.empty());
    const std::string keyLine = m_signer.publicKeyFile().substr(m_signer.publicKeyFile().find('\n') + 1);
    struct Case {
        const char* why;
        std::string key;
        std::string signature;
        std::string algorithm;
    };
    const Case kCases[] = {
        {"prehashed, key as Base64 of the file", m_signer.publicKeyBase64(), prehashed, "ED"},
        {"legacy, key as Base64 of the file", m_signer.publicKeyBase64(), legacy, "Ed"},
        {"signature as Base64", m_signer.publicKeyBase64(), base64Encode(prehashed), "ED"},
        {"key as the .pub text", m_signer.publicKeyFile(), prehashed, "ED"},
        {"key line alone", keyLine, legacy, "Ed"},
        {"Windows line ends", m_signer.publicKeyBase64(),
         [&] {
             std::string crlf;
             for (char c : prehashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }(),
         "ED"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(m_signer.publicKeyBase64().size(), 152u);
        EXPECT_EQ(parseMinisignSignature(c.signature).algorithm, c.algorithm);
        EXPECT_EQ(parseMinisignSignature(c.signature).trustedComment, "kamuro-cex test installer");
        EXPECT_EQ(verify(c.key, c.signature, kInstaller), "(no error)");
    }
}

TEST_F(Minisign, WrongSignaturesAreRefusedNamingTheFault)
{
    const std::string good = m_signer.sign(kInstaller);
    const std::string legacy = m_signer.sign(kInstaller, true);
    ASSERT_FALSE(good.empty());
    const std::string otherKey = m_other.publicKeyBase64();
    const MinisignPublicKey ours = parseMinisignPublicKey(m_signer.publicKeyBase64());
    const MinisignPublicKey theirs = parseMinisignPublicKey(otherKey);
    std::string changedComment = good;
    changedComment.replace(changedComment.find("test installer"), 4, "TEST");
    std::string changedFile = kInstaller;
    changedFile.back() = '!';
    const std::string firstTwoLines = good.substr(0, good.find('\n', good.find('\n') + 1) + 1);
    struct Case {
        const char* why;
        std::string key;
        std::string signature;
        std::string bytes;
        std::string error;
    };
    const Case kCases[] = {
        {"another key", otherKey, good, kInstaller,
         "the installer is signed with another key (key id " + keyIdText(ours.keyId) + ", expected " +
             keyIdText(theirs.keyId) + ")"},
        {"changed file, prehashed", m_signer.publicKeyBase64(), good, changedFile,
         "the installer's signature does not verify"},
        {"changed file, legacy", m_signer.publicKeyBase64(), legacy, changedFile,
         "the installer's signature does not verify"},
        {"empty file", m_signer.publicKeyBase64(), good, "", "the installer's signature does not verify"},
        {"changed trusted comment", m_signer.publicKeyBase64(), changedComment, kInstaller,
         "the installer signature's trusted comment does not verify"},
        {"truncated", m_signer.publicKeyBase64(), firstTwoLines, kInstaller,
         "the installer signature is not valid: it has 2 lines, not 4"},
        {"missing", m_signer.publicKeyBase64(), "", kInstaller,
         "the installer signature is not valid: it is neither a minisign signature nor the Base64 of one"},
        {"garbage", m_signer.publicKeyBase64(), "c2lnbmF0dXJl", kInstaller,
         "the installer signature is not valid: it is neither a minisign signature nor the Base64 of one"},
        {"signature line cut short", m_signer.publicKeyBase64(),
         "untrusted comment: x\nRUTbHfA8fxcI\ntrusted comment: t\nAAAA\n", kInstaller,
         "the installer signature is not valid: the signature line has 9 bytes, not 74"},
        {"key not Base64", "untrusted comment: k\n%%%\n", good, kInstaller,
         "the update public key is not valid: the key line is not Base64 (Invalid symbol 37, offset 0.)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(verify(c.key, c.signature, c.bytes), c.error);
    }
}

} // namespace
} // namespace kamuro::update
