// UiHost: what the document asks of the user interface. The desktop program implements it
// with Qt; the command-line runner and the tests use HeadlessUiHost. All calls come from the
// main thread, and the host outlives the document that uses it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teltrace {

struct FinderRecord;
struct CurrentSondeRecord;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

class UiHost {
  public:
    virtual ~UiHost() = default;

    // Modal message box; returns the button chosen. Texts are single-byte (0xB0 = degree).
    virtual MessageAnswer messageBox(std::string_view text,
                                     MessageButtons buttons = MessageButtons::Ok) = 0;
    virtual void setStatusText(std::string_view text) = 0;
    virtual void setMainTitle(std::string_view title) = 0;
    virtual void redrawAllViews() = 0;

    // The two timers of the view that drive the pipeline (250 ms) and housekeeping (4 s).
    // Hosts without an event loop drive the pipeline themselves and ignore these.
    virtual void startPipelineTimers() = 0;
    virtual void stopPipelineTimers() = 0;

    // The information window: created at a screen position, captioned, repainted after
    // each frame, and destroyed at stop, handing back its last normal position.
    virtual void showInfoWindow(ScreenPoint position, std::string_view caption) = 0;
    virtual void refreshInfoWindow() = 0;
    virtual std::optional<ScreenPoint> closeInfoWindow() = 0;
    virtual bool infoWindowOpen() const = 0;

    // The sonde finder window: created at a screen position and captioned, it paints `record`
    // (the document's, which outlives the window); repainted on request; destroyed handing back
    // its last normal position.
    virtual void showFinderWindow(ScreenPoint position, std::string_view caption,
                                  const FinderRecord& record) = 0;
    virtual void refreshFinderWindow() = 0;
    virtual std::optional<ScreenPoint> closeFinderWindow() = 0;

    virtual std::optional<std::string> chooseFolder(std::string_view title,
                                                    std::string_view startFolder) = 0;
    // File choosers. `filter` lists the kinds offered as "Name (*.a;*.b)|*.a; *.b||"; the save
    // chooser proposes a path and gives a name without an extension the default one.
    virtual std::optional<std::string> chooseOpenFile(std::string_view title,
                                                      std::string_view startFolder,
                                                      std::string_view filter) = 0;
    virtual std::optional<std::string> chooseSaveFile(std::string_view title,
                                                      std::string_view proposedPath,
                                                      std::string_view filter,
                                                      std::string_view defaultExtension) = 0;
    // Lets the interface process its events while a script or a download waits.
    virtual void keepAlive() = 0;

    // The cursor data window: an information window that paints `record` (the document's,
    // which outlives the window); repainted on request; destroyed handing back its last
    // normal position.
    virtual void showCursorWindow(ScreenPoint position, std::string_view caption,
                                  const CurrentSondeRecord& record) = 0;
    virtual void refreshCursorWindow() = 0;
    virtual std::optional<ScreenPoint> closeCursorWindow() = 0;
};

// A host without a screen: message boxes go to a stream (if any) and are answered with
// the affirmative button (a Yes/No question with `yesNoAnswer`); everything is remembered so that
// tests can look at it.
class HeadlessUiHost : public UiHost {
  public:
    explicit HeadlessUiHost(std::FILE* messageStream = nullptr) : stream_(messageStream) {}

    MessageAnswer messageBox(std::string_view text, MessageButtons buttons) override;
    void setStatusText(std::string_view text) override { status = text; }
    void setMainTitle(std::string_view t) override { title = t; }
    void redrawAllViews() override { ++redraws; }
    void startPipelineTimers() override { timersRunning = true; }
    void stopPipelineTimers() override { timersRunning = false; }
    void showInfoWindow(ScreenPoint position, std::string_view caption) override;
    void refreshInfoWindow() override { ++infoRefreshes; }
    std::optional<ScreenPoint> closeInfoWindow() override;
    bool infoWindowOpen() const override { return infoOpen; }
    void showFinderWindow(ScreenPoint position, std::string_view caption,
                          const FinderRecord&) override;
    void refreshFinderWindow() override { ++finderRefreshes; }
    std::optional<ScreenPoint> closeFinderWindow() override;
    std::optional<std::string> chooseFolder(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    // The file choosers answer `fileAnswer` and remember what they were asked.
    std::optional<std::string> chooseOpenFile(std::string_view title, std::string_view startFolder,
                                              std::string_view filter) override;
    std::optional<std::string> chooseSaveFile(std::string_view title, std::string_view proposedPath,
                                              std::string_view filter,
                                              std::string_view defaultExtension) override;
    void keepAlive() override {}
    void showCursorWindow(ScreenPoint position, std::string_view caption,
                          const CurrentSondeRecord&) override;
    void refreshCursorWindow() override { ++cursorRefreshes; }
    std::optional<ScreenPoint> closeCursorWindow() override;

    std::vector<std::string> messages;
    std::string status;
    std::string title;
    std::string infoCaption;
    ScreenPoint infoPosition;
    bool infoOpen = false;
    bool timersRunning = false;
    int redraws = 0;
    int infoRefreshes = 0;
    std::string finderCaption;
    ScreenPoint finderPosition;
    bool finderOpen = false;
    int finderRefreshes = 0;
    std::string cursorCaption;
    ScreenPoint cursorPosition;
    bool cursorOpen = false;
    int cursorRefreshes = 0;
    std::optional<std::string> fileAnswer;
    MessageAnswer yesNoAnswer = MessageAnswer::Yes;  // the answer to a Yes/No question
    struct FileRequest {
        std::string title, start, filter, defaultExtension;
    };
    std::vector<FileRequest> fileRequests;

  private:
    std::FILE* stream_;
};

}  // namespace teltrace
