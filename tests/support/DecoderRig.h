// One decoder with just its context - store, settings, session files, the publisher of its
// fixes, the regressions, a manual clock and a headless interface - and no document, so that a
// decoder test builds and reads like the decoder alone. The session files hear of every fix,
// the information window step counts into `ui`; a test subscribes whatever else it wants to hear
// of.
#pragma once

#include <utility>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/common/TrackRegressions.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/AnalogueRecords.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace::test {

template <typename Decoder>
struct DecoderRig {
    // `args` follow the context in the decoder's constructor.
    template <typename... Args>
    explicit DecoderRig(DecoderMode mode, Args&&... args)
        : decoder(Prepared(mode), std::forward<Args>(args)...) {}

    TempDir logs;
    HeadlessUiHost ui;
    ManualClock clock{kTestNow};
    Settings settings;
    SondeStore store;
    AnalogueRecords analogue;
    SessionFiles files{settings, store.flight, clock};
    FixPublisher publisher{store};
    TrackRegressions regressions{store, settings.decode, TrackRulesOf, settings.launchLat, {}};
    SignalDisplay signalDisplay;
    bool running = false;
    FixCallback infoWindow{[this](const DecodedFix&) { ui.refreshInfoWindow(); }};
    DecoderContext context{store, settings, files,   publisher,     regressions,
                           clock, ui,       running, signalDisplay, analogue};
    Decoder decoder;

  private:
    const DecoderContext& Prepared(DecoderMode mode) {
        settings.decode = static_cast<int32_t>(mode);
        // Session files go into a folder of the test's own, never the working directory.
        settings.logDirectory = logs.slashed();
        publisher.Subscribe(FixStep::SessionFiles, &files);
        publisher.Subscribe(FixStep::InfoWindow, &infoWindow);
        return context;
    }
};

}  // namespace teltrace::test
