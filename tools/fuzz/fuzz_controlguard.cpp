// Control datagrams from anyone: the guard that decides whether the protocol library may read
// them. What the guard lets through is then read by the library's own control-packet readers,
// from the end of a page with an unreadable page behind it, so a read past the datagram
// faults even though the library carries no sanitizer.
#include "echolink/native/ControlGuard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The library's readers (not in its public headers).
bool isRTCPByepacket(unsigned char *packet, int length);
bool isRTCPSdespacket(unsigned char *packet, int length);
bool parseSDES(char *out, unsigned char *packet, unsigned char item);

namespace {

constexpr size_t kRoom = 2 * 65536;

// kRoom readable bytes followed by a page that is not.
unsigned char *guardedArea()
{
    static unsigned char *area = [] {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        auto *base = static_cast<unsigned char *>(
            mmap(nullptr, kRoom + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + kRoom, page, PROT_NONE);
        return base;
    }();
    return area;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    // An exact-size copy, so that a read past the datagram is caught in the guard too.
    const std::vector<char> datagram(data, data + size);
    if (!tavrin::controlguard::isSafe(QByteArrayView(datagram.data(), qsizetype(datagram.size()))))
        return 0;
    // The library reads the byte after an end item that closes the datagram, and ignores it:
    // one byte of slack, and it reads as another item's start, so using it would show.
    unsigned char *packet = guardedArea() + kRoom - 1 - size;
    std::memcpy(packet, data, size);
    packet[size] = 2;
    (void)isRTCPByepacket(packet, int(size));
    if (isRTCPSdespacket(packet, int(size))) {
        static char name[4096];
        for (unsigned char item = 1; item <= 8; ++item)
            (void)parseSDES(name, packet, item);
    }
    return 0;
}
