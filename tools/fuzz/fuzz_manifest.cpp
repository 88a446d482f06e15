// The update check's answers: the version file and the signed release manifest. Manifests
// whose first four lines take the form are signed here with the key the check trusts, so
// that the fields behind the signature are read too.
#include "maintenance/VersionCheck.h"
#include "updater/ReleaseKey.h"
#include "updater/ReleaseManifest.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::maintenance;
using namespace tavrin::updater;

namespace {

// A published test key pair: the secret half and its public key, base64.
const unsigned char kSecret[32] = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60, 0xba, 0x84, 0x4a,
                                   0xf4, 0x92, 0xec, 0x2c, 0xc4, 0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32,
                                   0x69, 0x19, 0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
constexpr char kPublic[] = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

QByteArray sign(const QByteArray &message)
{
    static EVP_PKEY *key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSecret, sizeof kSecret);
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(context);
    return signature.toBase64();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ReleaseKey key{QByteArray(kPublic)};
    QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    // Four lines, then the signature line: signed for real when the input says "sign".
    const qsizetype at = text.indexOf("\nsignature sign");
    if (at >= 0)
        text = text.left(at + 1) + "signature " + sign(text.left(at + 1)) + text.mid(at + 15);
    ReleaseManifest manifest;
    QString error;
    ReleaseManifest::read(text, key, &manifest, &error);
    const QString version = QString::fromUtf8(text);
    int numbers[3];
    parseVersion(version, numbers);
    (void)isNewerVersion(version, QStringLiteral("1.2.2"));
    (void)isUpdateAvailable(version, versionText(1, 2, 2));
    return 0;
}
