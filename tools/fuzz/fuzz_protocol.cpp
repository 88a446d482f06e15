// Chat lines from the link as the panels and the node read them: commands, reports, private
// messages and receipts, sysop messages, and the frequency texts built from them.
#include "common/TextDecoding.h"
#include "protocol/ChatTexts.h"
#include "protocol/FrequencyText.h"
#include "protocol/NodeCommands.h"
#include "protocol/PrivateMessages.h"
#include "protocol/RemoteProtocol.h"
#include "protocol/TimeTexts.h"

#include <QTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tavrin;
using namespace tavrin::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = decodeUtf8OrWindows1252(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));

    // What the node reads in a line.
    const NodeRequest request = readNodeRequest(line);
    if (request.frequencyMHz) {
        const QString text = nodeFrequencyText(*request.frequencyMHz);
        (void)sidebandFor(*request.frequencyMHz);
        // The node's report of the frequency it tuned to reads back as that frequency.
        const QString report = nodeLine(QStringLiteral("XX9XYZ-L"), frequencyReportText(text, QStringLiteral("USB")));
        if (!isFrequencyReport(report) || frequencyReport(report) != formatFrequency(text)
            || reportedModeWord(report) != QLatin1String("USB"))
            std::abort();
    }
    if (const auto mhz = nodeFrequencyCommand(line))
        (void)nodeFrequencyText(*mhz);
    (void)senderOf(line);

    // What the panels read in a line.
    (void)isVersionQuery(line);
    (void)isChatVersionQuery(line);
    (void)isFrequencyReport(line);
    if (const auto report = frequencyReport(line))
        (void)frequencyTextToHertz(*report);
    (void)refusedFrequency(line);
    (void)reportedModeWord(line);
    (void)isModeName(line);
    (void)baseCallsign(line);
    const SysopMarkers markers(QStringLiteral("PA3XYZ-L"), QStringLiteral("PA3ABC"));
    (void)markers.foundIn(line.toUpper());

    const PrivateMarkers privateMarkers{QStringLiteral("PA3ABC"), QStringLiteral("PA3XYZ-L"), QStringLiteral("DL1ABC")};
    if (privateMarkers.addressedBy(line)) {
        const PrivateSplit split = splitPrivate(line);
        (void)receiptFor(split, QStringLiteral("PA3XYZ-L"), QStringLiteral("PA3ABC"));
    }
    (void)receiptFor(splitPrivate(line), QStringLiteral("PA3XYZ-L"), QString());

    // The frequency texts, with the line as what was typed or reported.
    const QString typed = withDecimalPoint(line);
    if (isNumberText(typed)) {
        // Formatting a formatted frequency changes nothing.
        const QString formatted = formatFrequency(typed);
        if (formatFrequency(formatted) != formatted || roundsWhenFormatted(formatted))
            std::abort();
        // A step there and back again is exact.
        for (const long long delta : {1LL, -1LL, 10000LL, -987654321LL, 9'000'000'000'000'000'000LL}) {
            const auto there = addStep(formatted, delta);
            if (!there || addStep(*there, -delta) != formatted)
                std::abort();
        }
        // Whole hertz and the keypad's text agree.
        if (const auto hz = frequencyTextToHertz(typed); hz && *hz >= 0) {
            if (frequencyTextToHertz(hertzToFrequencyText(*hz)) != *hz / 100 * 100)
                std::abort();
        }
        (void)roundsWhenFormatted(typed);
        (void)addStep(typed, 1);
        (void)addStep(typed, -10000);
        (void)stepRefusal(typed, -1);
        (void)isSendableFrequency(typed);
        (void)frequencyTextToHertz(typed);
    }
    (void)frequencyRefusal(typed);
    (void)updateFrequencyDisplayText(line);
    (void)canAppendPoint(line);
    (void)isCommandLineTail(line);
    (void)withoutTimeZone(line);
    (void)frequencyCommandLine(line, QTime(12, 0));
    return 0;
}
