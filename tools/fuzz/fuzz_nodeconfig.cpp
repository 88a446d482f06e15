// tavrin-node's configuration file as the operator (or a mistake) wrote it.
#include "node/NodeConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace tavrin::node;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("tavrin-node.ini"));
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(content);
    }
    const ConfigResult result = loadConfig(path);
    (void)result.ok();
    QString error;
    if (const auto ranges = FrequencyRanges::parse(QString::fromUtf8(content), &error))
        (void)ranges->toText();
    return 0;
}
