// Settings files as they are found on disk: any encoding, any bytes. The first line names the
// keys read and written, the rest is the file.
#include "settings/FileEncoding.h"
#include "settings/ProfileStore.h"

#include <QHash>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\n');
    // Keys as the windows name them: letters, digits and underscores.
    QStringList keys = end < 0 ? QStringList() : QString::fromLatin1(input.left(end)).split(QLatin1Char(' '));
    keys.removeIf([](const QString &key) {
        return std::any_of(key.begin(), key.end(), [](QChar c) { return !c.isLetterOrNumber() && c != u'_'; })
            || std::any_of(key.begin(), key.end(), [](QChar c) { return c.unicode() > 0x7f; });
    });
    const QByteArray content = end < 0 ? input : input.mid(end + 1);

    const FileEncoding encoding = detectEncoding(content);
    const QByteArray utf8 = toUtf8(content, encoding);
    (void)fromUtf8(utf8, encoding);
    (void)decodeMixed(content);
    (void)encodeWindows1252(decodeWindows1252(content));

    const ProfileSnapshot snapshot(content, 265);
    KeyValues writes;
    for (const QString &key : keys) {
        writes.append({writtenKey(key), snapshot.ReadSetting(key, QStringLiteral("default"))});
        (void)snapshot.contains(key);
    }
    (void)snapshot.notUnderstood();
    const QByteArray written = applyWrites(utf8, QString::fromLatin1(kSettingsSection), writes);
    // What was written reads back: the last value written to a key, as it was.
    const ProfileSnapshot again(written, 265);
    QHash<QString, QString> last;
    for (const auto &[key, value] : writes)
        last.insert(key.toUpper(), value);
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        if (again.contains(it.key()) && again.ReadSetting(it.key(), QString()) != it.value()) {
            qWarning("written %s=[%s] reads back as [%s]", qPrintable(it.key()), qPrintable(it.value()),
                     qPrintable(again.ReadSetting(it.key(), QString())));
            std::abort();
        }
    }
    return 0;
}
