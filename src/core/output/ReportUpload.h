// The sonde report upload: at most every 31 seconds while decoding, the current sonde's type,
// serial, position, motion and PTU values go to the collecting web server as one form post
// ("sondeinfo.php" on the server of the UploadServer setting; nothing is sent while that is
// empty). Every value is URL-encoded, so text from the air cannot add or change fields. The
// post runs on the HttpClient's own thread; its outcome is told on the status line at the
// next housekeeping tick. Owned by the document; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/DecoderMode.h"

namespace teltrace {

class Clock;
class HttpClient;
class UiHost;
struct Settings;
struct SondeStore;

// The form's value encoding: the single-byte text as UTF-8, every byte but the unreserved
// letters, digits and "-._~" as %XX.
std::string FormValue(std::string_view text);

// The report's sondetype and whether its sondeserial is the serial number (else the mission
// date and time) in a mode.
struct ReportIdentity {
    std::string_view sondetype;
    bool sendsSerial;
};
ReportIdentity ReportIdentityOf(int32_t mode);

// The report's sondetype in a mode.
std::string ReportSondeType(int32_t mode, std::string_view rs92SgpSuffix);

// The form body of a report, every value encoded. `rs92SgpSuffix` follows the RS92 SGP's type:
// the kind of the orbit data its positions come from ("a" almanac, "e" ephemeris, "" other).
std::string SondeReportBody(int32_t installationNumber, int32_t mode,
                            std::string_view rs92SgpSuffix, const SondeStore& store);

// The address posted to: the UploadServer setting (a host, "host:port" or a URL) with
// "/sondeinfo.php"; empty when the setting is.
std::string ReportUploadUrl(std::string_view server);

// A new installation number, for a settings store that has none yet (1 ... 99 999 999).
int32_t NewInstallationNumber();

class ReportUpload {
  public:
    ReportUpload(Settings& settings, const SondeStore& store, const bool& running,
                 std::function<std::string_view()> rs92SgpSuffix, const Clock& clock, UiHost& ui,
                 HttpClient* client)
        : settings_(settings),
          store_(store),
          running_(running),
          rs92SgpSuffix_(std::move(rs92SgpSuffix)),
          clock_(clock),
          ui_(ui),
          client_(client) {}

    // The housekeeping tick's check: tells how the last post went, then posts a report when
    // one is due.
    void UploadSondeReport();
    // The sondetype the next report names.
    std::string SondeType() const;
    // "Upload data to server".
    void Toggle();
    bool On() const;
    // How the last post went ("" before the first one has finished).
    const std::string& LastResult() const { return lastResult_; }

  private:
    void CollectOutcome();

    Settings& settings_;
    const SondeStore& store_;
    const bool& running_;
    std::function<std::string_view()> rs92SgpSuffix_;
    const Clock& clock_;
    UiHost& ui_;
    HttpClient* client_;
    int64_t lastUploadTime_ = 0;
    std::string lastResult_;
};

}  // namespace teltrace
