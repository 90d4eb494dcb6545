#include "core/output/ReportUpload.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/interfaces/Clock.h"
#include "core/interfaces/HttpClient.h"
#include "core/interfaces/UiHost.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/session/Document.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

struct FakeHttp final : HttpClient {
    std::vector<std::pair<std::string, std::string>> posts;
    std::optional<HttpOutcome> outcome;
    bool postForm(const std::string& url, const std::string& body) override {
        posts.emplace_back(url, body);
        return true;
    }
    std::optional<HttpOutcome> takeOutcome() override { return std::exchange(outcome, {}); }
    std::optional<std::string> Get(std::string_view, const HttpFetchLimits&) override {
        return std::nullopt;
    }
};

TEST(ReportUpload, FormValuesAreEncodedWhole) {
    struct Case {
        std::string text, encoded;
    };
    for (const Case& c : std::vector<Case>{
             {"S1234567", "S1234567"},
             {"a&b=c", "a%26b%3Dc"},
             {"100%+ 1", "100%25%2B%201"},
             {"\xB0", "%C2%B0"},  // the single-byte degree sign, sent as UTF-8
             {"-._~", "-._~"},
         }) {
        EXPECT_EQ(FormValue(c.text), c.encoded) << c.text;
    }
}

// The store is large: on the heap.
TEST(ReportUpload, TheBodyHasTheFieldsInOrderWithTheirFormats) {
    const auto owned = std::make_unique<SondeStore>();
    SondeStore& store = *owned;
    store.flight.sondeserial = "T&x=1";
    store.flight.missiondatetime = "M1";
    store.flight.lastFrameTime = SecondsFromUtc(2026, 12, 15, 10, 4, 5);
    CurrentSondeRecord& r = store.record;
    r.txfreq = 403.5;
    r.latitude = 51.123456;
    r.longitude = -1.5;
    r.altitude = 12345.6;
    r.vspeed = 5.04;
    r.windspeed = 12.25;
    r.winddirection = 270;
    r.pressure = 180.44;
    r.pressurealt = kUnknownValue;  // unknown: sent empty, never as a number
    r.rateofclimb = 5.1;
    r.temperature = -55.55;
    r.dewpoint = "-60.1";
    r.relativehumidity = 12.6;
    EXPECT_EQ(SondeReportBody(42, static_cast<int32_t>(DecoderMode::Rs41), "a", store),
              "serialnumber=TT42&sondetype=RS41&sondeserial=T%26x%3D1&missiondatetime=M1"
              "&datetime=20261215100405&txfreq=403.500&latitude=51.12346&longitude=-1.50000"
              "&altitude=12346&vspeed=5.0&windspeed=12.2&winddirection=270.0&pressure=180.4"
              "&pressurealt=&rateofclimb=5.1&temperature=-55.5&dewpoint=-60.1"
              "&relativehumidity=13");
}

TEST(ReportUpload, TypeAndSerialFollowTheMode) {
    const auto owned = std::make_unique<SondeStore>();
    SondeStore& store = *owned;
    store.flight.sondeserial = "SERIAL";
    store.flight.missiondatetime = "MISSION";
    struct Case {
        DecoderMode mode;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {DecoderMode::Rs92Sgp, "sondetype=RS92SGPe&sondeserial=SERIAL"},
             {DecoderMode::Rs92Agp, "sondetype=RS92AGP&sondeserial=SERIAL"},  // no suffix
             {DecoderMode::SrsC34, "sondetype=C24&sondeserial=MISSION"},
             {DecoderMode::M10Pilot, "sondetype=M10pilot&sondeserial=MISSION"},
             {static_cast<DecoderMode>(14), "sondetype=unknown&sondeserial=MISSION"},
         }) {
        const std::string body = SondeReportBody(1, static_cast<int32_t>(c.mode), "e", store);
        EXPECT_NE(body.find("&" + c.expected + "&"), std::string::npos) << body;
    }
}

// The document's RS92 SGP reports name the kind of the orbit data it was armed with.
TEST(ReportUpload, TheRs92SgpTypeNamesTheOrbitKind) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
    struct Case {
        OrbitDataKind kind;
        std::string type;
    };
    for (const Case& c : std::vector<Case>{{OrbitDataKind::Almanac, "RS92SGPa"},
                                           {OrbitDataKind::Ephemeris, "RS92SGPe"},
                                           {OrbitDataKind::Rinex, "RS92SGP"}}) {
        doc.gps.orbitKind = c.kind;
        EXPECT_EQ(doc.upload.SondeType(), c.type);
    }
}

TEST(ReportUpload, TheServerSettingMakesTheAddress) {
    EXPECT_EQ(ReportUploadUrl(""), "");
    EXPECT_EQ(ReportUploadUrl("  "), "");
    EXPECT_EQ(ReportUploadUrl("reports.example.org"), "http://reports.example.org/sondeinfo.php");
    EXPECT_EQ(ReportUploadUrl("127.0.0.1:8080/"), "http://127.0.0.1:8080/sondeinfo.php");
    EXPECT_EQ(ReportUploadUrl("https://h/x"), "https://h/x/sondeinfo.php");
}

struct Upload : ::testing::Test {
    Settings settings;
    SondeStore store;
    bool running = true;
    ManualClock clock{1'000'000};
    HeadlessUiHost ui;
    FakeHttp http;
    ReportUpload upload{settings, store, running, {}, clock, ui, &http};

    void SetUp() override {
        settings.uploadServer = "127.0.0.1:8080";
        settings.installationNumber = 7;
        store.record.latitude = 48.1;
        store.record.longitude = 11.5;
    }
    // Runs the housekeeping check at these seconds from now, and counts the posts.
    size_t PostsAt(std::initializer_list<int> seconds) {
        const int64_t start = clock.now();
        for (const int s : seconds) {
            clock.set(start + s);
            upload.UploadSondeReport();
        }
        return http.posts.size();
    }
};

TEST_F(Upload, AtMostOneReportIn31Seconds) {
    EXPECT_EQ(PostsAt({0, 28}), 1u);
    http.posts.clear();
    EXPECT_EQ(PostsAt({4, 36}), 2u);  // 32 s apart
    EXPECT_EQ(http.posts[0].first, "http://127.0.0.1:8080/sondeinfo.php");
    EXPECT_EQ(http.posts[0].second.rfind("serialnumber=TT7&", 0), 0u);
    http.posts.clear();
    EXPECT_EQ(PostsAt({-100}), 0u);  // the clock went back
}

TEST_F(Upload, NothingIsSentWithoutAPositionAServerTheToggleOrACapture) {
    store.record.latitude = 0;
    EXPECT_EQ(PostsAt({0, 40, 80, 120}), 0u);
    store.record.latitude = 48.1;
    settings.uploadServer = "";
    EXPECT_EQ(PostsAt({0, 40}), 0u);
    settings.uploadServer = "h";
    upload.Toggle();
    EXPECT_FALSE(upload.On());
    EXPECT_EQ(PostsAt({0, 40}), 0u);
    upload.Toggle();
    running = false;
    EXPECT_EQ(PostsAt({0, 40}), 0u);
    running = true;
    EXPECT_EQ(PostsAt({0}), 1u);
}

TEST_F(Upload, TheLastOutcomeIsToldOnTheStatusLine) {
    http.outcome = HttpOutcome{true, 200, ""};
    upload.UploadSondeReport();
    EXPECT_EQ(ui.status, "Report upload: server answered 200");
    http.outcome = HttpOutcome{false, 0, "Connection refused"};
    upload.UploadSondeReport();
    EXPECT_EQ(upload.LastResult(), "Report upload failed: Connection refused");
    EXPECT_EQ(ui.status, upload.LastResult());
}

TEST(ReportUpload, TheDefaultsSendNothingAndEachInstallationGetsANumber) {
    const Settings defaults;
    EXPECT_EQ(defaults.uploadServer, "");
    EXPECT_EQ(ReportUploadUrl(defaults.uploadServer), "");
    const int32_t number = NewInstallationNumber();
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 99'999'999);
}

}  // namespace
}  // namespace teltrace
