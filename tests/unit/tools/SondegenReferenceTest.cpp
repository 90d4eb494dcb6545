// The synthesizer's own checks, whitening, code words, atmosphere and calendar against the
// reference vectors that the decoders' functions are pinned to as well.
#include <gtest/gtest.h>

#include "Atmosphere.h"
#include "Calendar.h"
#include "DfmCodeWords.h"
#include "FrameBytes.h"
#include "FrameChecks.h"
#include "Rs41Sensors.h"
#include "Whitening.h"
#include "support/ReferenceVectors.h"

namespace sondegen {
namespace {

TEST(SondegenChecks, CrcCatalogueValues) {
    for (const reference::CcittCrc& c : reference::kCcittCrcs)
        EXPECT_EQ(Crc16Ccitt(reference::Bytes(c.input), c.start), c.check) << c.name;
    EXPECT_EQ(Crc16Modbus(reference::Bytes("123456789")), reference::kModbusCheck);
}

TEST(SondegenChecks, MeteomodemCheckWorkedByHand) {
    for (const reference::MeteomodemCheckCase& c : reference::kMeteomodemChecks)
        EXPECT_EQ(MeteomodemCheck(reference::Bytes(c.bytes)), c.check) << c.bytes.size();
}

TEST(SondegenChecks, SrsFletcherWorkedByHand) {
    const auto& m = reference::kSrsAltitudeMessage;
    const uint32_t value = static_cast<uint32_t>(m[3]) << 24 | m[4] << 16 | m[5] << 8 | m[6];
    const SrsCheck check = SrsFletcher(m[2], value);
    EXPECT_EQ(check.sum, m[7]);
    EXPECT_EQ(check.sumOfSums, m[8]);
}

TEST(SondegenWhitening, Rs41SequenceFromItsRecurrenceIsThePublishedOne) {
    for (int p = 0; p < 128; ++p)
        ASSERT_EQ(Rs41WhiteningByte(p), reference::kRs41Whitening[static_cast<size_t>(p % 64)])
            << p;
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(reference::kRs41HeaderPlain[static_cast<size_t>(p)] ^ Rs41WhiteningByte(p),
                  reference::kRs41HeaderSent[static_cast<size_t>(p)]);
    }
}

TEST(SondegenWhitening, Rs92AgpSequenceWhitensTheHeaderIntoTheSyncWord) {
    for (int p = 0; p < 128; ++p)
        ASSERT_EQ(Rs92AgpWhiteningByte(p),
                  reference::kRs92AgpWhitening[static_cast<size_t>(p % 64)]);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(reference::kRs92AgpHeaderPlain[static_cast<size_t>(p)] ^ Rs92AgpWhiteningByte(p),
                  reference::kRs92AgpSyncSent[static_cast<size_t>(p)]);
    }
}

TEST(SondegenDfm, CodeWordsOfTheDigits) {
    for (int d = 0; d < 16; ++d)
        EXPECT_EQ(DfmCodeWord(d), reference::kDfmCodeWords[static_cast<size_t>(d)]) << d;
}

TEST(SondegenAtmosphere, PressureInEveryLayer) {
    for (const reference::PressureCase& c : reference::kPressures)
        EXPECT_NEAR(StandardPressure(c.height), c.hpa, c.tolerance) << c.height;
}

TEST(SondegenCalendar, DaysAndTheirInverse) {
    for (const reference::CalendarCase& c : reference::kCalendarDays) {
        EXPECT_EQ(DaysSince1970(c.year, c.month, c.day), c.days) << c.year << "-" << c.month;
        const UtcTime t = UtcFromSeconds(c.days * 86400 + 3 * 3600 + 4 * 60 + 5);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 30405);
    }
    // A second before midnight of the day before 1970 still counts to that day.
    const UtcTime last = UtcFromSeconds(-1);
    EXPECT_EQ(last.year * 10000 + last.month * 100 + last.day, 19691231);
    EXPECT_EQ(last.hour * 10000 + last.minute * 100 + last.second, 235959);
}

TEST(SondegenRs41, MeasurementsWorkedOutByHand) {
    std::vector<uint8_t> image(51 * 16, 0);
    for (const reference::Rs41Coefficient& c : reference::kRs41Image)
        PutLeFloat(image.data(), c.at, c.value);
    const Rs41Channels& ch = reference::kRs41Channels;
    const double t = Rs41AirTemperature(image, ch);
    const double tu = Rs41HumiditySensorTemperature(image, ch);
    EXPECT_NEAR(t, reference::kRs41Temperature, 1e-7);
    EXPECT_NEAR(tu, reference::kRs41SensorTemperature, 1e-7);
    EXPECT_NEAR(Rs41Pressure(image, ch, reference::kRs41SensorHundredths), reference::kRs41Pressure,
                1e-6);
    for (const reference::Rs41HumidityCase& c : reference::kRs41Humidities)
        EXPECT_NEAR(Rs41RelativeHumidity(image, ch, c.pressure, t, tu), c.humidity, 1e-6)
            << c.pressure;
    // Beyond the surface's range: clamped, never above 100 or below 0.
    EXPECT_EQ(Rs41RelativeHumidity(image, ch, 500.0, t, t + 40), 100.0);
    Rs41Channels dry = ch;
    dry[3] = 380000;
    EXPECT_EQ(Rs41RelativeHumidity(image, dry, 100.0, t, tu + 30), 0.0);
}

}  // namespace
}  // namespace sondegen
