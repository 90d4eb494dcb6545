#include "core/decoders/common/VaisalaCommon.h"

#include "core/model/SondeStore.h"
#include "core/util/Text.h"

namespace teltrace {

std::string SerialField(const uint8_t* bytes, size_t length) {
    std::string serial;
    for (size_t i = 0; i < length && bytes[i] != 0; ++i)
        serial.push_back(static_cast<char>(bytes[i]));
    return serial;
}

void TakeSerial(SondeStore& store, int point, std::string_view received, bool statusOk) {
    std::string& serial = store.flight.sondeserial;
    if (statusOk) serial = received;
    serial = TrimLeft(serial);
    store.points.pointSerial[static_cast<size_t>(point)] =
        TrimLeft(serial.empty() ? received : std::string_view(serial));
}

}  // namespace teltrace
