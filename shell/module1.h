// Module1: program start. The splash comes first; at its 15th tick it shows the main
// window. The program ends when its last window closes.
#pragma once

#include "shell/main_window.h"

#include <memory>

class SerialLibrary;
class TickSource;
class frmSplash;

namespace Module1 {

class Program {
public:
    Program(SerialLibrary& library, TickSource& clock);
    ~Program();

    // The start sequence: the splash is shown and drives what follows.
    void Main();

    // Given to the main window when it is created; by default messages are boxes.
    void setMessageSink(frmMain::MessageSink sink) { messageSink_ = std::move(sink); }

    frmSplash* splash() const { return splash_.get(); }
    // True from program start until the splash shows the main window.
    bool SplashActive() const;
    // Null until the splash's 15th tick.
    frmMain* mainWindow() const { return main_.get(); }

private:
    void ShowMainWindow();

    SerialLibrary& library_;
    TickSource& clock_;
    frmMain::MessageSink messageSink_;
    std::unique_ptr<frmSplash> splash_;
    std::unique_ptr<frmMain> main_;
};

} // namespace Module1
