// The concrete decoder behind a mode of a test document, for tests that look into a family's
// own state; the program itself reaches its decoders only through SampleDecoder.
#pragma once

#include <cstdlib>

#include "core/decoders/dfm/DfmDecoder.h"
#include "core/decoders/imet/ImetDecoder.h"
#include "core/decoders/m10/M10Decoder.h"
#include "core/decoders/rs41/Rs41Decoder.h"
#include "core/session/Document.h"

namespace teltrace::test {

// Nothing when another decoder was installed behind the mode. Kept out of line, like an
// accessor of the document, so that the compiler does not warn at every use that it may be null.
template <typename Decoder>
[[gnu::noinline]] Decoder* DecoderAt(const CTeltraceDoc& doc, DecoderMode mode) {
    return dynamic_cast<Decoder*>(doc.DecoderFor(static_cast<int32_t>(mode)));
}
// A decoder the test cannot go on without.
template <typename Decoder>
Decoder& Present(Decoder* decoder) {
    if (!decoder) std::abort();
    return *decoder;
}
inline Rs41Decoder* Rs41(const CTeltraceDoc& doc) {
    return DecoderAt<Rs41Decoder>(doc, DecoderMode::Rs41);
}
inline M10Decoder* M10(const CTeltraceDoc& doc) {
    return DecoderAt<M10Decoder>(doc, DecoderMode::M10);
}
inline DfmDecoder* Dfm(const CTeltraceDoc& doc, DecoderMode mode) {
    return DecoderAt<DfmDecoder>(doc, mode);
}
inline ImetDecoder* Imet(const CTeltraceDoc& doc) {
    return DecoderAt<ImetDecoder>(doc, DecoderMode::Imet);
}

}  // namespace teltrace::test
