// Incoming chat lines as the chat window takes them in: filters, sender split, clean-up for
// display, the log's cutting and pieces, and emoticon pictures.
#include "common/TextDecoding.h"
#include "messaging/ChatFormat.h"

#include <QTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tavrin;
using namespace tavrin::messaging;

namespace {

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeUtf8OrWindows1252(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The first line is the filter list, the rest the incoming line.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString filters = end < 0 ? QString() : text.left(end);
    const QString line = end < 0 ? text : text.mid(end + 1);

    const ChatFilter filter(filters.split(QLatin1Char('|')), size % 2 == 0);
    (void)filter.drops(line);
    const SenderSplit split = splitSender(line);
    (void)split;
    const QString stamped = stampIncoming(QTime(12, 34), crToCrLf(line));
    (void)oneLine(line);
    const QString shown = displayText(stamped);
    (void)needsOwnParagraph(shown);
    // The log's cutting and pieces never break a character that the clean-up left whole.
    if (hasLoneSurrogate(forLog(shown)) || hasLoneSurrogate(forLog(line)))
        std::abort();
    qsizetype run = qsizetype(size % 3000);
    if (hasLoneSurrogate(inLogPieces(shown, run)))
        std::abort();
    (void)leftWhole(line, qsizetype(size % 17));
    (void)emoticonSegments(line);
    return 0;
}
