#include "shell/module1.h"

#include "shell/splash_screen.h"

namespace Module1 {

Program::Program(SerialLibrary& library, TickSource& clock) : library_(library), clock_(clock) {}

Program::~Program() {
    // The main window unloads first; the splash may still refer to this program.
    main_.reset();
    splash_.reset();
}

void Program::Main() {
    splash_ = std::make_unique<frmSplash>();
    splash_->SplashActive = true;
    splash_->setShowMainWindow([this] { ShowMainWindow(); });
    splash_->show();
}

bool Program::SplashActive() const {
    return splash_ && splash_->SplashActive;
}

void Program::ShowMainWindow() {
    if (main_)
        return;
    main_ = std::make_unique<frmMain>(library_, clock_);
    if (messageSink_)
        main_->setMessageSink(messageSink_);
    main_->Show();
}

} // namespace Module1
