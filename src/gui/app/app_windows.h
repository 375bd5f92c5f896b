// The program's windows: the main window first, then the secondary windows in their fixed order,
// created hidden and connected to the main window's actions.
#pragma once

#include "gui/app/form_main.h"
#include "gui/conversion/form_cmd_line.h"

#include <memory>

class TFormAbout;
class TFormOptions;
class TFormFileInfo;
class TFormCmdLine;
class TFormToolsInfo;
class TFormCheckUpdate;
class TConversionController;

class TAppWindows final
{
public:
    explicit TAppWindows(const TFormMainOptions &options);
    ~TAppWindows();
    TFormMain &main() { return *m_main; }

private:
    void showCmdLine(int row); // -1: no file selected
    TCmdLineRequest cmdLineRequest(int row) const;
    void refreshSelected(int row);

    std::unique_ptr<TFormMain> m_main;
    // Owned by the main window (their parent), so that they close with it.
    TFormAbout *m_about = nullptr;
    TFormOptions *m_options = nullptr;
    TFormFileInfo *m_fileInfo = nullptr;
    TFormCmdLine *m_cmdLine = nullptr;
    TFormToolsInfo *m_toolsInfo = nullptr;
    TFormCheckUpdate *m_checkUpdate = nullptr;
    // Converting: the batch with the progress and error-log windows (gui/conversion).
    TConversionController *m_conversion = nullptr;
};
