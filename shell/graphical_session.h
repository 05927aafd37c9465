// Starting the window's application object where there may be no display. Qt aborts
// (status 134) when no platform plugin starts; the program says why in one line and
// exits with 1 instead.
#pragma once

#include <QApplication>
#include <memory>

// The application; when no window can be shown, one line on stderr and exit status 1.
std::unique_ptr<QApplication> StartGraphicalSession(int& argc, char** argv);
