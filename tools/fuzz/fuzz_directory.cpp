// The directory server's answers: the login reply and the station list, fed in pieces.
#include "echolink/native/DirectoryProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the size of the pieces the reply arrives in.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArrayView reply(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    directory::readLoginReply(reply, false);
    directory::readLoginReply(reply, true);

    directory::ListLimits limits;
    limits.maxLineBytes = 1024; // as the station uses it
    limits.maxEntries = 64;
    limits.maxReplyBytes = 64 * 1024;
    directory::StationListReader reader(limits);
    for (qsizetype at = 0; at < reply.size() && reader.state() == directory::StationListReader::State::NeedMore;
         at += piece)
        reader.feed(reply.sliced(at, qMin(piece, reply.size() - at)));
    if (reader.state() == directory::StationListReader::State::NeedMore)
        reader.finish();
    (void)reader.errorDetail();
    // What the list hands out is fit to show: cut, and without control characters.
    const auto shown = [](const QString &text) {
        return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    for (const DirectoryStation &station : reader.takeStations()) {
        if (station.callsign.isEmpty() || station.description.size() > directory::kDisplayChars
            || !shown(station.callsign) || !shown(station.description) || !shown(station.status)
            || station.address.isNull())
            std::abort();
    }

    const QString text = directory::cleanText(reply);
    DirectoryStation station;
    directory::splitDescription(text, station);
    (void)directory::cutText(text, 7);
    directory::parseIpv4(reply);
    return 0;
}
