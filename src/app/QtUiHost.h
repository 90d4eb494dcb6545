// QtUiHost: what the document asks of the desktop program - message boxes, the status bar,
// the main window's title, redraws, the view's timers, the information window and the
// folder chooser. It owns the information window and the sonde finder window; the main frame
// attaches itself while it exists. All on the GUI thread.
#pragma once

#include <memory>

#include "core/interfaces/UiHost.h"

namespace teltrace {

class CMainFrame;
class CInfoWnd;
class SondeFinderWnd;
struct CurrentSondeRecord;

class QtUiHost : public UiHost {
  public:
    QtUiHost();
    ~QtUiHost() override;

    void Attach(CMainFrame* frame, const CurrentSondeRecord* record);
    void Detach();
    CInfoWnd* InfoWindow() const { return info_.get(); }
    SondeFinderWnd* FinderWindow() const { return finder_.get(); }

    MessageAnswer messageBox(std::string_view text, MessageButtons buttons) override;
    void setStatusText(std::string_view text) override;
    void setMainTitle(std::string_view title) override;
    void redrawAllViews() override;
    void startPipelineTimers() override;
    void stopPipelineTimers() override;
    void showInfoWindow(ScreenPoint position, std::string_view caption) override;
    void refreshInfoWindow() override;
    std::optional<ScreenPoint> closeInfoWindow() override;
    bool infoWindowOpen() const override { return info_ != nullptr; }
    void showFinderWindow(ScreenPoint position, std::string_view caption,
                          const FinderRecord& record) override;
    void refreshFinderWindow() override;
    std::optional<ScreenPoint> closeFinderWindow() override;
    std::optional<std::string> chooseFolder(std::string_view title,
                                            std::string_view startFolder) override;
    std::optional<std::string> chooseOpenFile(std::string_view title, std::string_view startFolder,
                                              std::string_view filter) override;
    std::optional<std::string> chooseSaveFile(std::string_view title, std::string_view proposedPath,
                                              std::string_view filter,
                                              std::string_view defaultExtension) override;
    void keepAlive() override;
    void showCursorWindow(ScreenPoint position, std::string_view caption,
                          const CurrentSondeRecord& record) override;
    void refreshCursorWindow() override;
    std::optional<ScreenPoint> closeCursorWindow() override;
    CInfoWnd* CursorWindow() const { return cursor_.get(); }

  private:
    CMainFrame* frame_ = nullptr;
    const CurrentSondeRecord* record_ = nullptr;
    std::unique_ptr<CInfoWnd> info_;
    std::unique_ptr<SondeFinderWnd> finder_;
    std::unique_ptr<CInfoWnd> cursor_;
};

}  // namespace teltrace
