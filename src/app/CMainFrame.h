// CMainFrame: the main window - menus and toolbar built from the core's command table, the
// status bar, and the view. Commands that need a dialog or another program run here; all
// others are document operations. The window placement is restored at the first paint and
// kept in the settings when the window goes.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

#include "core/session/CommandTable.h"

class QAction;
class QPrinter;

namespace teltrace {

class CTeltraceDoc;
class CTeltraceView;
class QtUiHost;
class SerialPortFactory;
class ScriptEngine;
class CurlHttpClient;
class DesktopLauncher;

class CMainFrame : public QMainWindow {
  public:
    CMainFrame(CTeltraceDoc& doc, QtUiHost& host, SerialPortFactory* serialPorts = nullptr);
    ~CMainFrame() override;

    CTeltraceView* View() const { return view_; }
    // Enables, checks and renames every command from the document's state.
    void RefreshCommandStates();
    QAction* Action(CommandId id) const;
    // The command as the user would give it.
    void Run(CommandId id);
    // Runs a script file; Escape and closing the window stop it.
    void RunScriptFile(const std::string& path);
    ScriptEngine& Script() { return *script_; }
    // The view's drawing on a printer (or a PDF file), fitted to its page.
    void PrintView(QPrinter& printer);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenusAndToolbar();
    QAction* MakeAction(const Command& command, std::string_view text);
    void RunFrontEndCommand(CommandId id);
    void ApplyWindowPlacement();
    void SaveWindowPlacement();
    // The orbit archive of a URL setting in the browser, after its hint.
    void OpenOrbitArchive(const std::string& hint, const std::string& urlTemplate);
    // Through the desktop's default handler.
    void OpenInBrowser(const std::string& address);

    CTeltraceDoc& doc_;
    QtUiHost& host_;
    CTeltraceView* view_;
    std::map<CommandId, QAction*> actions_;
    // Toolbar buttons of commands that also sit in a menu carry the short tooltip text.
    std::map<CommandId, QAction*> toolbarActions_;
    bool mixerAvailable_ = false;
    // A stored flight is being solved: the window is not closed meanwhile.
    bool postProcessing_ = false;
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<DesktopLauncher> launcher_;
    std::unique_ptr<ScriptEngine> script_;
    // A script is on the stack: a close request waits until it has returned.
    bool scriptActive_ = false;
    bool closeAfterScript_ = false;
};

}  // namespace teltrace
