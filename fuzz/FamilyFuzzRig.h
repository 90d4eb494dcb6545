// What a family's frame fuzz target needs: a document that supplies the decoder's context
// (store, settings, files, outputs, fits), a fixed clock, a headless interface, and a log
// folder of its own that is removed at exit. The decoder under test is built on the context
// alone, as the registry builds it, and is fed whole frames through its frame entry.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/decoders/DecoderContext.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/DecoderMode.h"
#include "core/session/Document.h"

namespace teltrace::fuzz {

// 2026-12-15 10:00:00 UTC
inline constexpr int64_t kFuzzNow = 1797328800;

class FamilyFuzzRig {
  public:
    explicit FamilyFuzzRig(DecoderMode mode)
        : clock_(kFuzzNow), doc_(DocumentServices{ui_, clock_}) {
        std::string folder = (std::filesystem::temp_directory_path() / "teltrace-fuzz-XXXXXX");
        if (mkdtemp(folder.data()) == nullptr) __builtin_trap();
        logs_ = folder;
        doc_.settings.logDirectory = folder + "/";
        doc_.settings.decode = static_cast<int32_t>(mode);
    }
    ~FamilyFuzzRig() {
        std::error_code ignored;
        std::filesystem::remove_all(logs_, ignored);
    }
    FamilyFuzzRig(const FamilyFuzzRig&) = delete;
    FamilyFuzzRig& operator=(const FamilyFuzzRig&) = delete;

    DecoderContext Context() {
        return {doc_.store, doc_.settings, doc_.files, doc_.publisher, doc_.Regressions(),
                clock_,     ui_,           live_,      signalDisplay_, doc_.analogue};
    }
    CTeltraceDoc& Doc() { return doc_; }
    void SetMode(DecoderMode mode) { doc_.settings.decode = static_cast<int32_t>(mode); }

  private:
    HeadlessUiHost ui_;
    ManualClock clock_;
    CTeltraceDoc doc_;
    SignalDisplay signalDisplay_;  // the traces are the rig's: nothing paints them
    bool live_ = true;             // frames as from a live capture, so that every output step runs
    std::filesystem::path logs_;
};

}  // namespace teltrace::fuzz
