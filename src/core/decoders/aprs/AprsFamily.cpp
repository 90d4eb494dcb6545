#include "core/decoders/aprs/AprsFamily.h"

namespace teltrace {

constinit const FamilyDescriptor kAprsFamily{
    .mode = DecoderMode::Aprs,
    .cliName = "aprs",
    .familyName = "APRS from the packet engine",
    .startCommandText = "Start APRS decoding",
    .infoCaption = "",
    .kind = ModeKind::Network,
    .sourceFolder = "aprs",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .startMenuOrder = 10,
    .startCommandChecked = true,
};

}  // namespace teltrace
