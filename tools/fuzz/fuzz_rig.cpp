// A rig-server connection's lines: parsed with its session and answered by a stand-in station.
#include "rig/RigProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tavrin::rig;

namespace {

class Backend : public RigBackend {
public:
    qint64 frequencyHz() const override { return hz_; }
    int setFrequencyHz(qint64 hz) override
    {
        if (hz < kLowestHz || hz > kHighestHz)
            return kInvalid;
        hz_ = hz;
        return kOk;
    }
    QByteArray mode() const override { return QByteArrayLiteral("USB"); }
    bool transmitting() const override { return ptt_; }
    int setPtt(int, bool on) override
    {
        ptt_ = on;
        return kOk;
    }

private:
    qint64 hz_ = 14'074'000;
    bool ptt_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Backend backend;
    Session session;
    for (const QByteArray &line : input.split('\n')) {
        if (line.size() > kMaxLineBytes)
            break; // the server closes such a connection
        parseLine(line);
        parseHertz(line);
        isModeName(line);
        passbandOf(line);
        for (const Request &request : parseLine(line, session)) {
            const Reply reply = answer(request, backend, 1, session);
            // Every command gets an answer, ended by a line end, or the client waits for ever.
            if (!reply.text.endsWith('\n'))
                std::abort();
            if (reply.close)
                return 0;
        }
    }
    return 0;
}
