// Control datagrams from anyone: the guard that decides whether the library may read them.
#include "echolink/native/ControlGuard.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that a read past the datagram is caught.
    const std::vector<char> datagram(data, data + size);
    tavrin::controlguard::isSafe(QByteArrayView(datagram.data(), qsizetype(datagram.size())));
    return 0;
}
