#include "core/interfaces/UiHost.h"

#include "core/util/Text.h"

namespace teltrace {

MessageAnswer HeadlessUiHost::messageBox(std::string_view text, MessageButtons buttons) {
    messages.emplace_back(text);
    if (stream_) std::fprintf(stream_, "teltrace: %s\n", PrintableText(Cp1252ToUtf8(text)).c_str());
    switch (buttons) {
        case MessageButtons::YesNo:
            return yesNoAnswer;
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Yes;
        default:
            return MessageAnswer::Ok;
    }
}

void HeadlessUiHost::showInfoWindow(ScreenPoint position, std::string_view caption) {
    infoOpen = true;
    infoPosition = position;
    infoCaption = caption;
}

std::optional<ScreenPoint> HeadlessUiHost::closeInfoWindow() {
    if (!infoOpen) return std::nullopt;
    infoOpen = false;
    return infoPosition;
}

void HeadlessUiHost::showCursorWindow(ScreenPoint position, std::string_view caption,
                                      const CurrentSondeRecord&) {
    cursorOpen = true;
    cursorPosition = position;
    cursorCaption = caption;
}

std::optional<ScreenPoint> HeadlessUiHost::closeCursorWindow() {
    if (!cursorOpen) return std::nullopt;
    cursorOpen = false;
    return cursorPosition;
}

void HeadlessUiHost::showFinderWindow(ScreenPoint position, std::string_view caption,
                                      const FinderRecord&) {
    finderOpen = true;
    finderPosition = position;
    finderCaption = caption;
}

std::optional<ScreenPoint> HeadlessUiHost::closeFinderWindow() {
    if (!finderOpen) return std::nullopt;
    finderOpen = false;
    return finderPosition;
}

std::optional<std::string> HeadlessUiHost::chooseOpenFile(std::string_view caption,
                                                          std::string_view startFolder,
                                                          std::string_view filter) {
    fileRequests.push_back(
        {std::string(caption), std::string(startFolder), std::string(filter), ""});
    return fileAnswer;
}

std::optional<std::string> HeadlessUiHost::chooseSaveFile(std::string_view caption,
                                                          std::string_view proposedPath,
                                                          std::string_view filter,
                                                          std::string_view defaultExtension) {
    fileRequests.push_back({std::string(caption), std::string(proposedPath), std::string(filter),
                            std::string(defaultExtension)});
    return fileAnswer;
}

}  // namespace teltrace
