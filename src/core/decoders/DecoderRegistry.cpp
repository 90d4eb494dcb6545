#include "core/decoders/DecoderRegistry.h"

#include <charconv>
#include <cstdlib>
#include <iterator>

#include "core/decoders/analogue/AnalogueDecoder.h"
#include "core/decoders/aprs/AprsFamily.h"
#include "core/decoders/dfm/DfmDecoder.h"
#include "core/decoders/imet/ImetDecoder.h"
#include "core/decoders/lms6/Lms6Decoder.h"
#include "core/decoders/m10/M10Decoder.h"
#include "core/decoders/m10pilot/M10PilotDecoder.h"
#include "core/decoders/rs41/Rs41Decoder.h"
#include "core/decoders/rs92/Rs92AgpDecoder.h"
#include "core/decoders/rs92/Rs92SgpDecoder.h"
#include "core/decoders/srs/SrsDecoder.h"

namespace teltrace {

namespace {

// The families, in mode order; look-ups go by each descriptor's mode, not by position.
constexpr const FamilyDescriptor* kFamilies[] = {
    &kRs80Family,   &kRs92SgpFamily, &kRs92AgpFamily,  &kRs92KlFamily, &kM10Family,
    &kDfm06Family,  &kSrsC34Family,  &kRs41Family,     &kLms6Family,   &kImetFamily,
    &kSrsC50Family, &kAprsFamily,    &kM10PilotFamily, &kDfm09Family,
};
static_assert(std::size(kFamilies) == kDecoderModeCount, "one descriptor per decoder mode");

constexpr TrackRules kDefaultTrackRules{};

}  // namespace

std::span<const FamilyDescriptor* const> Families() {
    return kFamilies;
}

const FamilyDescriptor* FindFamily(int32_t mode) {
    for (const FamilyDescriptor* family : kFamilies) {
        if (static_cast<int32_t>(family->mode) == mode) return family;
    }
    return nullptr;
}

const FamilyDescriptor& FamilyOf(DecoderMode mode) {
    // Every mode of the enumeration has its descriptor (the registry test holds them to it).
    const FamilyDescriptor* family = FindFamily(static_cast<int32_t>(mode));
    if (!family) std::abort();
    return *family;
}

std::optional<DecoderMode> ParseDecoderMode(std::string_view text) {
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) {
        if (const FamilyDescriptor* family = FindFamily(number)) return family->mode;
        return std::nullopt;
    }
    for (const FamilyDescriptor* family : kFamilies) {
        if (family->cliName == text) return family->mode;
    }
    return std::nullopt;
}

bool IsDigitalMode(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    return family && family->kind == ModeKind::Digital;
}

bool IsAnalogueMode(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    return family && family->kind == ModeKind::Analogue;
}

bool IsNetworkMode(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    return family && family->kind == ModeKind::Network;
}

const TrackRules& TrackRulesOf(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    return family ? family->track : kDefaultTrackRules;
}

std::unique_ptr<SampleDecoder> CreateDecoder(DecoderMode mode, const DecoderContext& context) {
    const DecoderFactory factory = FamilyOf(mode).factory;
    return factory ? factory(context) : nullptr;
}

bool DecoderAvailable(DecoderMode mode) {
    const FamilyDescriptor& family = FamilyOf(mode);
    return family.factory != nullptr || family.kind == ModeKind::Network;
}

}  // namespace teltrace
