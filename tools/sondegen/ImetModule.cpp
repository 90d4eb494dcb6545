#include "ImetModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "FrameBytes.h"
#include "FrameChecks.h"
#include "TruthText.h"

namespace sondegen {

namespace {

constexpr int kTypePtu = 1;
constexpr int kTypeGps = 2;
constexpr int kTypeAux = 3;
constexpr int kTypePtuExtended = 4;
constexpr int kTypeGpsExtended = 5;
constexpr int kAuxDataBytes = 6;
// Message lengths, check included (the auxiliary one: its data bytes and 5).
constexpr int kPtuLength = 14;
constexpr int kGpsLength = 18;
constexpr int kAuxLength = kAuxDataBytes + 5;
constexpr int kPtuExtendedLength = 20;
constexpr int kGpsExtendedLength = 30;
constexpr uint8_t kSatellites = 9;
constexpr double kAltitudeOffset = 5000;
constexpr int kLeadingIdleBits = 12;
constexpr int kIdleBitsBetween = 6;
// Real sondes: the frame starts a little into the second, its messages back to back; the
// modem's tones change within a bit's fraction, and the bits do not begin on a sample.
constexpr int kSondeLeadingIdleBits = 30;
constexpr double kSondeBt = 8;
constexpr double kSondeBitPhase = 0.37;
constexpr int kDamagedByte = 3;
constexpr int kFramingCharacter = 4;

uint32_t Hundredths(double value) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 100)));
}

std::vector<uint8_t> Blank(int type, int length) {
    std::vector<uint8_t> b(static_cast<size_t>(length));
    b[0] = 0x01;
    b[1] = static_cast<uint8_t>(type);
    return b;
}

// What a message says, read back as the receiver reads it.
struct Said {
    std::optional<int> secondOfDay;
    double lat = 0, lon = 0, alt = 0;
    double pressure = 0, temperature = 0, humidity = 0;
};

Said ReadBack(const ImetMessage& m) {
    const uint8_t* b = m.bytes.data();
    auto le16 = [b](int i) { return static_cast<uint32_t>(b[i] | b[i + 1] << 8); };
    auto single = [b](int i) {
        const uint32_t bits = static_cast<uint32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16) |
                              static_cast<uint32_t>(b[i + 3]) << 24;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return static_cast<double>(v);
    };
    Said s;
    if (m.type == kTypeGps || m.type == kTypeGpsExtended) {
        s.lat = single(2);
        s.lon = single(6);
        s.alt = le16(10) - kAltitudeOffset;
        const int clock = m.type == kTypeGps ? 13 : 25;
        s.secondOfDay = (b[clock] * 60 + b[clock + 1]) * 60 + b[clock + 2];
    } else if (m.type == kTypePtu || m.type == kTypePtuExtended) {
        s.pressure = (le16(4) | static_cast<uint32_t>(b[6]) << 16) / 100.0;
        s.temperature = static_cast<int16_t>(le16(7)) / 100.0;
        s.humidity = le16(9) / 100.0;
    }
    return s;
}

// A point as the receiver holds it: only the values that arrived (0 counts as absent).
struct TruthPoint {
    int secondOfDay = 0;
    std::optional<double> lat, lon, alt, pressure, temperature, humidity;

    void Take(const Said& s) {
        auto set = [](std::optional<double>& field, double value) {
            if (value != 0) field = value;
        };
        set(lat, s.lat);
        set(lon, s.lon);
        set(alt, s.alt);
        set(pressure, s.pressure);
        set(temperature, s.temperature);
        set(humidity, s.humidity);
    }
    std::string Json() const {
        std::string out = Format("{\"tow_ms\":%d", secondOfDay * 1000);
        auto add = [&out](const char* key, const std::optional<double>& v, int decimals) {
            if (v) AppendFormat(out, ",\"%s\":%.*f", key, decimals, *v);
        };
        add("lat", lat, 9);
        add("lon", lon, 9);
        add("alt", alt, 1);
        add("pressure", pressure, 2);
        add("temperature", temperature, 2);
        add("humidity", humidity, 2);
        return out + "}";
    }
};

}  // namespace

ImetModule::ImetModule(const ImetOptions& options, const FlightModel& flight)
    : o_(options), flight_(flight) {}

std::vector<uint8_t> ImetModule::Seal(std::vector<uint8_t> b) {
    // Every byte but the two of the check, which follow high byte first.
    const uint16_t check = Crc16Ccitt({b.data(), b.size() - 2}, kCrcStartAugCcitt);
    b[b.size() - 2] = static_cast<uint8_t>(check >> 8);
    b[b.size() - 1] = static_cast<uint8_t>(check);
    return b;
}

std::vector<ImetMessage> ImetModule::Messages(int second) const {
    const FlightState s = flight_.At(second);
    const int secondOfDay = (o_.firstSecondOfDay + second) % 86400;
    const auto hour = static_cast<uint8_t>(secondOfDay / 3600);
    const auto minute = static_cast<uint8_t>(secondOfDay / 60 % 60);
    const auto sec = static_cast<uint8_t>(secondOfDay % 60);
    const auto altitude =
        static_cast<uint32_t>(std::clamp(std::lround(s.alt + kAltitudeOffset), 0L, 65535L));

    auto position = [&](std::vector<uint8_t>& b) {
        PutLeFloat(b.data(), 2, static_cast<float>(s.lat));
        PutLeFloat(b.data(), 6, static_cast<float>(s.lon));
        PutLe16(b.data(), 10, altitude);
        b[12] = kSatellites;
    };
    auto ptu = [&](std::vector<uint8_t>& b) {
        PutLe16(b.data(), 2, static_cast<uint32_t>(second));
        PutLe24(b.data(), 4, Hundredths(s.pressure));
        PutLe16(b.data(), 7, Hundredths(s.temperature) & 0xFFFF);
        PutLe16(b.data(), 9, Hundredths(s.humidity));
        b[11] = 0x7A;  // battery
    };

    // The extended PTU: the plain one's fields, then the temperatures inside the sonde, of
    // the pressure sensor and of the humidity sensor (signed, hundredths of a degree).
    auto ptuExtended = [&](std::vector<uint8_t>& b) {
        ptu(b);
        const double inside = 20 - 0.2 * s.alt / 1000;
        PutLe16(b.data(), 12, Hundredths(inside) & 0xFFFF);
        PutLe16(b.data(), 14, Hundredths(inside - 1.5) & 0xFFFF);
        PutLe16(b.data(), 16, Hundredths(s.temperature + 0.3) & 0xFFFF);
    };

    std::vector<ImetMessage> out;
    std::vector<uint8_t> gps = Blank(kTypeGps, kGpsLength);
    position(gps);
    gps[13] = hour;
    gps[14] = minute;
    gps[15] = sec;
    out.push_back({kTypeGps, Seal(gps)});

    if (o_.sonde) {
        std::vector<uint8_t> px = Blank(kTypePtuExtended, kPtuExtendedLength);
        ptuExtended(px);
        out.push_back({kTypePtuExtended, Seal(px)});
    } else {
        std::vector<uint8_t> p = Blank(kTypePtu, kPtuLength);
        ptu(p);
        out.push_back({kTypePtu, Seal(p)});
    }

    if (o_.extended) {
        std::vector<uint8_t> x = Blank(kTypeGpsExtended, kGpsExtendedLength);
        position(x);
        PutLeFloat(x.data(), 13, static_cast<float>(s.east));
        PutLeFloat(x.data(), 17, static_cast<float>(s.north));
        PutLeFloat(x.data(), 21, static_cast<float>(s.climb));
        x[25] = hour;
        x[26] = minute;
        x[27] = sec;
        out.push_back({kTypeGpsExtended, Seal(x)});

        std::vector<uint8_t> px = Blank(kTypePtuExtended, kPtuExtendedLength);
        ptu(px);
        for (int i = 11; i < 18; ++i)
            px[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 13 + second);
        out.push_back({kTypePtuExtended, Seal(px)});

        std::vector<uint8_t> aux = Blank(kTypeAux, kAuxLength);
        aux[2] = kAuxDataBytes;
        for (int i = 0; i < kAuxDataBytes; ++i)
            aux[static_cast<size_t>(3 + i)] = static_cast<uint8_t>(0x40 + i + second);
        out.push_back({kTypeAux, Seal(aux)});
    }

    for (ImetMessage& m : out) {
        if (second == o_.damagedSecond && m.type == o_.damagedType) {
            m.bytes[kDamagedByte] ^= 0x04;
            m.damaged = true;
        }
        m.framingError = second == o_.framingSecond && m.type == o_.framingType;
    }
    return out;
}

void ImetModule::AppendMessage(std::vector<uint8_t>& bits, const ImetMessage& message,
                               int gapBits) {
    for (size_t k = 0; k < message.bytes.size(); ++k) {
        bits.push_back(0);
        for (int b = 0; b < 8; ++b)
            bits.push_back((message.bytes[k] >> b) & 1);
        bits.push_back(message.framingError && k == kFramingCharacter ? 0 : 1);
        bits.insert(bits.end(), static_cast<size_t>(gapBits), 1);
    }
}

std::vector<uint8_t> ImetModule::Bits(int seconds, std::vector<std::string>* truth) const {
    std::vector<uint8_t> bits;
    auto idleUntil = [&bits](size_t end) {
        while (bits.size() < end)
            bits.push_back(1);
    };
    std::vector<TruthPoint> points;
    const int leading = o_.sonde ? kSondeLeadingIdleBits : kLeadingIdleBits;
    const int between = o_.sonde ? 0 : kIdleBitsBetween;
    for (int k = 0; k < seconds; ++k) {
        idleUntil(static_cast<size_t>(std::floor(k * kBitRate)) + static_cast<size_t>(leading));
        for (const ImetMessage& m : Messages(k)) {
            AppendMessage(bits, m, o_.gapBits);
            idleUntil(bits.size() + static_cast<size_t>(between));
            if (m.damaged || m.framingError) continue;
            const Said said = ReadBack(m);
            if (m.type == kTypeGps) {
                points.emplace_back();
                points.back().secondOfDay = *said.secondOfDay;
            }
            if (!points.empty()) points.back().Take(said);
        }
        idleUntil(static_cast<size_t>(std::floor((k + 1) * kBitRate)));
    }
    if (truth) {
        for (const TruthPoint& p : points)
            truth->push_back(p.Json());
    }
    return bits;
}

bool ImetFamily::TakeOption(const std::string& name, const std::function<const char*()>& value,
                            std::string& error) {
    auto pair = [&](int& second, int& type) {
        if (std::sscanf(value(), "%d,%d", &second, &type) != 2) error = name + " takes SECOND,TYPE";
    };
    if (name == "--extended") {
        options_.extended = true;
    } else if (name == "--sonde") {
        options_.sonde = true;
    } else if (name == "--gap-bits") {
        options_.gapBits = std::atoi(value());
        if (options_.gapBits < 0 || options_.gapBits > 20) error = name + " takes 0 .. 20";
    } else if (name == "--damage") {
        pair(options_.damagedSecond, options_.damagedType);
    } else if (name == "--framing") {
        pair(options_.framingSecond, options_.framingType);
    } else {
        return false;
    }
    return true;
}

Transmission ImetFamily::Transmit(const FlightModel& flight, int seconds) const {
    Transmission t;
    const ImetModule module(options_, flight);
    t.bits = module.Bits(seconds, &t.truth);
    t.bitRate = ImetModule::kBitRate;
    t.gaussianBt = options_.sonde ? kSondeBt : ImetModule::kGaussianBt;
    if (options_.sonde) t.bitPhase = kSondeBitPhase;
    t.tones = {ImetModule::kToneOfOne, ImetModule::kToneOfZero};
    return t;
}

std::string_view ImetFamily::OptionsHelp() const {
    return "iMet (from 10:00:00 UTC):\n"
           "  --extended            also the extended GPS and PTU messages and an auxiliary one\n"
           "  --sonde               what iMet-1-RS and iMet-4 send: a second's GPS message and\n"
           "                        an extended PTU straight after it, tones switched at once\n"
           "  --gap-bits N          N idle bits after every character (a UART fed late)\n"
           "  --damage S,T          the type T message of second S fails its check\n"
           "  --framing S,T         the type T message of second S loses a stop bit\n";
}

}  // namespace sondegen
