#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/gps/OrbitReaders.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string SemRecord(int prn, int health, double sqrtA = 5153.6) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "\n%d\n%d\n0\n"
                  " 4.0000000000E-003  9.0000000000E-003 -2.5000000000E-009\n"
                  " %.10E -5.0000000000E-001  2.5000000000E-001\n"
                  " 1.2500000000E-001  1.0000000000E-004 -3.6379788071E-012\n"
                  "%d\n11\n",
                  prn, prn + 40, sqrtA, health);
    return text;
}

TEST(SemAlmanac, ReadsRecordsSkipsUnhealthyAndOutOfRangeSlots) {
    test::TempDir dir;
    OrbitTable orbits{};
    orbits[9].sqrtA = 1;  // loaded by an earlier file; health 5 now takes it out
    orbits[9].af2 = 0.5;
    const std::string file = dir / "almanac.txt";
    // Windows line ends read alike.
    std::string text =
        "3 TEST.ALM\r\n0 405504\r\n" + SemRecord(4, 0) + SemRecord(9, 5) + SemRecord(32, 0);
    WriteText(file, text);
    ASSERT_TRUE(ReadSemAlmanac(file, 1, orbits));

    const SatelliteOrbit& o = orbits[4];
    const double epoch = GpsEpochJulianDate();
    EXPECT_DOUBLE_EQ(o.weekStart - epoch, 7168.0);  // week 0 after one rollover
    EXPECT_NEAR(o.toe - o.weekStart, 405504.0 / 86400, 1e-9);
    EXPECT_DOUBLE_EQ(o.e, 0.004);
    EXPECT_DOUBLE_EQ(o.i0, 0.309 * kSemicircle);
    EXPECT_DOUBLE_EQ(o.omegaDot, -2.5e-9 * kSemicircle);
    EXPECT_DOUBLE_EQ(o.sqrtA, 5153.6);
    EXPECT_DOUBLE_EQ(o.omega0, -0.5 * kSemicircle);
    EXPECT_DOUBLE_EQ(o.omega, 0.25 * kSemicircle);
    EXPECT_DOUBLE_EQ(o.m0, 0.125 * kSemicircle);
    EXPECT_DOUBLE_EQ(o.af0, 1e-4);
    EXPECT_DOUBLE_EQ(o.af1, -3.6379788071e-12);
    EXPECT_EQ(o.crs + o.cuc + o.cus + o.cic + o.cis + o.crc + o.idot + o.deltaN + o.af2, 0);
    EXPECT_EQ(orbits[9].sqrtA, 0);  // unhealthy
    EXPECT_EQ(orbits[9].af2, 0.5);  // only sqrtA is cleared ahead of the records
    EXPECT_EQ(orbits[0].sqrtA, 0);  // PRN 32 has no slot
}

TEST(SemAlmanac, TruncatedMalformedAndMissingFiles) {
    test::TempDir dir;
    OrbitTable orbits{};
    const std::string file = dir / "almanac.txt";
    const std::string full = "2\n1000 61440\n" + SemRecord(3, 0) + SemRecord(5, 0);

    // Cut anywhere inside the second record: false, the first satellite kept.
    const size_t secondRecord = full.size() - SemRecord(5, 0).size();
    for (size_t cut = secondRecord; cut + 3 <= full.size(); cut += 7) {
        orbits = {};
        WriteText(file, full.substr(0, cut));
        EXPECT_FALSE(ReadSemAlmanac(file, 0, orbits)) << cut;
        EXPECT_EQ(orbits[3].sqrtA, 5153.6) << cut;
        EXPECT_EQ(orbits[5].sqrtA, 0) << cut;
    }
    // Headers that do not read.
    for (const char* bad : {"", "x\n1 2\n", "2\n"}) {
        WriteText(file, bad);
        EXPECT_FALSE(ReadSemAlmanac(file, 0, orbits)) << bad;
    }
    // A record whose numbers do not read is left out; the others are stored.
    std::string damaged = "2\n1000 61440\n" + SemRecord(3, 0) + SemRecord(5, 0);
    damaged.replace(damaged.find(" 1.2500000000E-001"), 18, " garbage");
    orbits = {};
    WriteText(file, damaged);
    EXPECT_TRUE(ReadSemAlmanac(file, 0, orbits));
    EXPECT_EQ(orbits[3].sqrtA, 0);
    EXPECT_EQ(orbits[5].sqrtA, 5153.6);

    EXPECT_FALSE(ReadSemAlmanac(dir / "missing.txt", 0, orbits));
}

// ---- raw ephemeris ----

struct EphemerisLine {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(100, 0);
    void Word(int subframe, int word, uint32_t value) {
        const size_t at = static_cast<size_t>(6 + 30 * (subframe - 1) + 3 * (word - 1));
        bytes[at] = static_cast<uint8_t>(value >> 16);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        bytes[at + 2] = static_cast<uint8_t>(value);
    }
    std::string Text() const {
        std::string text;
        for (const uint8_t b : bytes) {
            char field[4];
            std::snprintf(field, sizeof field, "%02x ", b);
            text += field;
        }
        return text;
    }
};

EphemerisLine SampleEphemeris(int prn) {
    EphemerisLine l;
    l.bytes[7] = static_cast<uint8_t>(prn);
    l.Word(1, 3, 0x3FF << 14 | 0x0 << 2 | 0x3);  // week 1023, health 0, IODC bits
    l.Word(1, 7, 0x0000F6);                      // tgd -10
    l.Word(1, 9, 0xFE8001);                      // af2 -2, af1 -32767
    l.Word(1, 10, 0x200000 << 2 | 0x1);          // af0 -2^21
    l.Word(2, 3, 0x00FFF0);                      // crs -16
    l.Word(2, 4, 0x8000C0);                      // deltaN -32768, m0 top byte C0
    l.Word(2, 5, 0x000001);                      // m0 = 0xC0000001
    l.Word(2, 6, 0x0003FF);                      // cuc 3, e top byte FF
    l.Word(2, 7, 0xFFFFFF);                      // e = 0xFFFFFFFF
    l.Word(2, 8, 0x0001A1);                      // cus 1, sqrtA top byte A1
    l.Word(2, 9, 0x0D1234);                      // sqrtA = 0xA10D1234
    l.Word(2, 10, 0x4650 << 8);                  // toe 0x4650 * 16 s
    l.Word(3, 3, 0xFFFF7F);                      // cic -1, omega0 top byte 7F
    l.Word(3, 4, 0xFFFFFF);                      // omega0 = 0x7FFFFFFF
    l.Word(3, 5, 0x000280);                      // cis 2, i0 top byte 80
    l.Word(3, 6, 0x000000);                      // i0 = 0x80000000
    l.Word(3, 7, 0x0100FF);                      // crc 256, omega top byte FF
    l.Word(3, 8, 0xFFFFFE);                      // omega = -2
    l.Word(3, 9, 0xFFFFF0);                      // omegaDot -16
    l.Word(3, 10, 0x2000 << 2);                  // idot -8192
    return l;
}

TEST(RawEphemeris, DecodesTheSubframeFieldsWithTheirSignsAndScales) {
    test::TempDir dir;
    OrbitTable orbits{};
    SatelliteWorkingTable working{};
    working[3].position = {1, 2, 3};
    orbits[20].sqrtA = 5000;  // cleared: the file does not carry it
    const std::string file = dir / "ephemeris.txt";
    WriteText(file, SampleEphemeris(12).Text() + "\r\n");
    ASSERT_TRUE(ReadRawEphemeris(file, 1, orbits, working));
    EXPECT_EQ(working[3].position.x, 0);
    EXPECT_EQ(orbits[20].sqrtA, 0);

    const SatelliteOrbit& o = orbits[12];
    const double pi = kSemicircle;
    EXPECT_DOUBLE_EQ(o.weekStart, GpsEpochJulianDate() + 7.0 * (1023 + 1024));
    EXPECT_NEAR(o.toe, o.weekStart + 0x4650 * 16 / 86400.0, 1e-9);
    EXPECT_DOUBLE_EQ(o.tgd, -10 * std::ldexp(1, -31));
    EXPECT_DOUBLE_EQ(o.af2, -2 * std::ldexp(1, -55));
    EXPECT_DOUBLE_EQ(o.af1, -32767 * std::ldexp(1, -43));
    EXPECT_DOUBLE_EQ(o.af0, -2097152 * std::ldexp(1, -31));
    EXPECT_DOUBLE_EQ(o.crs, -16 * std::ldexp(1, -5));
    EXPECT_DOUBLE_EQ(o.deltaN, -32768 * std::ldexp(1, -43) * pi);
    EXPECT_DOUBLE_EQ(o.m0, -1073741823.0 * std::ldexp(1, -31) * pi);
    EXPECT_DOUBLE_EQ(o.cuc, 3 * std::ldexp(1, -29));
    EXPECT_DOUBLE_EQ(o.e, 4294967295.0 * std::ldexp(1, -33));
    EXPECT_DOUBLE_EQ(o.cus, 1 * std::ldexp(1, -29));
    EXPECT_DOUBLE_EQ(o.sqrtA, 0xA10D1234 * std::ldexp(1, -19));
    EXPECT_DOUBLE_EQ(o.cic, -1 * std::ldexp(1, -29));
    EXPECT_DOUBLE_EQ(o.omega0, 2147483647.0 * std::ldexp(1, -31) * pi);
    EXPECT_DOUBLE_EQ(o.cis, 2 * std::ldexp(1, -29));
    EXPECT_DOUBLE_EQ(o.i0, -2147483648.0 * std::ldexp(1, -31) * pi);
    EXPECT_DOUBLE_EQ(o.crc, 256 * std::ldexp(1, -5));
    EXPECT_DOUBLE_EQ(o.omega, -2 * std::ldexp(1, -31) * pi);
    EXPECT_DOUBLE_EQ(o.omegaDot, -16 * std::ldexp(1, -43) * pi);
    EXPECT_DOUBLE_EQ(o.idot, -8192 * std::ldexp(1, -43) * pi);
}

TEST(RawEphemeris, SkipsLinesItCannotUseAndFailsWithoutSatellites) {
    test::TempDir dir;
    OrbitTable orbits{};
    SatelliteWorkingTable working{};
    const std::string file = dir / "ephemeris.txt";

    EphemerisLine unhealthy = SampleEphemeris(5);
    unhealthy.Word(1, 3, 0x3FF << 14 | 0x01 << 2);
    const std::string good = SampleEphemeris(7).Text();
    std::string notHex = SampleEphemeris(8).Text();
    notHex[3 * 50] = 'g';
    const std::string lines[] = {
        SampleEphemeris(0).Text(),   // PRN 0
        SampleEphemeris(32).Text(),  // PRN 32
        unhealthy.Text(),
        good.substr(0, 150),  // cut short
        notHex,
        "",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    WriteText(file, text);
    EXPECT_FALSE(ReadRawEphemeris(file, 0, orbits, working));
    for (const SatelliteOrbit& o : orbits)
        EXPECT_EQ(o.sqrtA, 0);

    WriteText(file, text + good + "\n");
    EXPECT_TRUE(ReadRawEphemeris(file, 0, orbits, working));
    EXPECT_GT(orbits[7].sqrtA, 0);

    orbits[7].sqrtA = 1;
    EXPECT_FALSE(ReadRawEphemeris(dir / "missing.txt", 0, orbits, working));
    EXPECT_EQ(orbits[7].sqrtA, 0);  // a failed read leaves no satellite usable
}

// ---- RINEX ----

constexpr const char* kRinexHeader =
    "     2.10           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
    "teltrace test                                               PGM / RUN BY / DATE\n"
    "                                                            END OF HEADER\n";

std::string RinexNumber(double v, bool dExponent) {
    char text[32];
    std::snprintf(text, sizeof text, "%19.12E", v);
    std::string s = text;
    if (dExponent) s[s.find('E')] = 'D';
    return s;
}

// One record: the PRN, its reference time (s of week), week and health.
std::string RinexRecord(int prn, double toe, int week, int health, bool dExponent = true) {
    auto n = [&](double v) { return RinexNumber(v, dExponent); };
    char epoch[32];
    std::snprintf(epoch, sizeof epoch, "%2d 26 12 16 12  0  0.0", prn);
    std::string r = std::string(epoch) + n(1.5e-4) + n(-2.0e-12) + n(0) + "\n";
    r += "   " + n(45) + n(-22.40625) + n(4.5e-9) + n(1.05503) + "\n";
    r += "   " + n(-1.1e-6) + n(0.0022) + n(8.5e-6) + n(5153.79) + "\n";
    r += "   " + n(toe) + n(1.5e-8) + n(-2.91) + n(-1.8e-8) + "\n";
    r += "   " + n(0.96) + n(188.4) + n(2.455) + n(-8.08e-9) + "\n";
    r += "   " + n(-1.09e-10) + n(1) + n(week) + n(0) + "\n";
    r += "   " + n(2) + n(health) + n(-1.1e-8) + n(45) + "\n";
    r += "   " + n(toe - 30) + n(4) + "\n";
    return r;
}

TEST(RinexNavigation, KeepsTheRecordNearestTheTargetAndReadsBothExponentLetters) {
    test::TempDir dir;
    const std::string file = dir / "brdc.26n";
    const int week = 2450;
    const double weekStart = GpsEpochJulianDate() + 7.0 * week;
    const double target = weekStart + 3;  // Wednesday 00:00
    const double twoHoursAfter = 3 * 86400 + 7200;
    const double fourHoursBefore = 3 * 86400 - 14400;
    for (const bool nearFirst : {true, false}) {
        const std::string near = RinexRecord(5, twoHoursAfter, week, 0, true);
        const std::string far = RinexRecord(5, fourHoursBefore, week, 0, false);
        WriteText(file, kRinexHeader + (nearFirst ? near + far : far + near) +
                            RinexRecord(32, twoHoursAfter, week, 0) +
                            RinexRecord(6, twoHoursAfter, week, 1));
        OrbitTable orbits{};
        ASSERT_TRUE(ReadRinexNavigation(file, target, orbits));
        const SatelliteOrbit& o = orbits[5];
        EXPECT_NEAR(o.toe, weekStart + twoHoursAfter / 86400, 1e-9) << nearFirst;
        EXPECT_DOUBLE_EQ(o.weekStart, weekStart);
        EXPECT_DOUBLE_EQ(o.af0, 1.5e-4);
        EXPECT_DOUBLE_EQ(o.af1, -2.0e-12);
        EXPECT_DOUBLE_EQ(o.crs, -22.40625);
        EXPECT_DOUBLE_EQ(o.deltaN, 4.5e-9);
        EXPECT_DOUBLE_EQ(o.m0, 1.05503);
        EXPECT_DOUBLE_EQ(o.cuc, -1.1e-6);
        EXPECT_DOUBLE_EQ(o.e, 0.0022);
        EXPECT_DOUBLE_EQ(o.cus, 8.5e-6);
        EXPECT_DOUBLE_EQ(o.sqrtA, 5153.79);
        EXPECT_DOUBLE_EQ(o.cic, 1.5e-8);
        EXPECT_DOUBLE_EQ(o.omega0, -2.91);
        EXPECT_DOUBLE_EQ(o.cis, -1.8e-8);
        EXPECT_DOUBLE_EQ(o.i0, 0.96);
        EXPECT_DOUBLE_EQ(o.crc, 188.4);
        EXPECT_DOUBLE_EQ(o.omega, 2.455);
        EXPECT_DOUBLE_EQ(o.omegaDot, -8.08e-9);
        EXPECT_DOUBLE_EQ(o.idot, -1.09e-10);
        EXPECT_DOUBLE_EQ(o.tgd, -1.1e-8);
        EXPECT_EQ(orbits[0].sqrtA, 0);  // PRN 32 has no slot
        EXPECT_EQ(orbits[6].sqrtA, 0);  // unhealthy
        EXPECT_GT(orbits[6].toe, 0);
    }
}

TEST(RinexNavigation, TruncatedMalformedAndMissingFiles) {
    test::TempDir dir;
    const std::string file = dir / "brdc.26n";
    OrbitTable orbits{};
    const std::string record = RinexRecord(9, 3600, 2450, 0);
    const double target = GpsEpochJulianDate() + 7.0 * 2450;

    WriteText(file, std::string(kRinexHeader));  // no record
    EXPECT_FALSE(ReadRinexNavigation(file, target, orbits));
    WriteText(file, record);  // no header end
    EXPECT_FALSE(ReadRinexNavigation(file, target, orbits));

    // A record cut short is not stored, though its first line read.
    const size_t lastLine = 42;  // not read, but it must be there
    for (size_t cut = 90; cut + lastLine <= record.size(); cut += 37) {
        orbits = {};
        WriteText(file, kRinexHeader + record.substr(0, cut));
        EXPECT_TRUE(ReadRinexNavigation(file, target, orbits)) << cut;
        EXPECT_EQ(orbits[9].sqrtA, 0) << cut;
    }
    // A field that does not read leaves the record out; short lines are not read past.
    std::string damaged = record;
    damaged.replace(damaged.find("5.153790000000D+03"), 18, "   not a number   ");
    WriteText(file, kRinexHeader + damaged + RinexRecord(10, 3600, 2450, 0));
    EXPECT_TRUE(ReadRinexNavigation(file, target, orbits));
    EXPECT_EQ(orbits[9].sqrtA, 0);
    EXPECT_EQ(orbits[10].sqrtA, 5153.79);
    // An epoch line that does not read.
    WriteText(file, kRinexHeader + std::string("garbage\n1\n2\n3\n4\n5\n6\n7\n"));
    EXPECT_FALSE(ReadRinexNavigation(file, target, orbits));

    orbits[10].sqrtA = 1;
    EXPECT_FALSE(ReadRinexNavigation(dir / "missing.26n", target, orbits));
    EXPECT_EQ(orbits[10].sqrtA, 0);
}

}  // namespace
}  // namespace teltrace
