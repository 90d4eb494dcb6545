// The registry: the one list of the sonde families' descriptors, and the look-ups everything
// else uses to learn what a decoder mode is and does.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/model/DecoderMode.h"

namespace teltrace {

// Every family's descriptor, in mode order.
std::span<const FamilyDescriptor* const> Families();
// The descriptor of a mode number, or nothing outside 0..13.
const FamilyDescriptor* FindFamily(int32_t mode);
const FamilyDescriptor& FamilyOf(DecoderMode mode);
// A mode given as a number or as its command-line name.
std::optional<DecoderMode> ParseDecoderMode(std::string_view text);

bool IsDigitalMode(int32_t mode);
bool IsAnalogueMode(int32_t mode);
bool IsNetworkMode(int32_t mode);
// The fit rules of a mode; an unknown mode gets the default rules.
const TrackRules& TrackRulesOf(int32_t mode);

// The decoder of a mode, or nothing when that family takes no audio.
std::unique_ptr<SampleDecoder> CreateDecoder(DecoderMode mode, const DecoderContext& context);
// Whether a mode can be started: an audio decoder exists for it.
bool DecoderAvailable(DecoderMode mode);

}  // namespace teltrace
