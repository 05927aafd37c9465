// Module1: program start. The program ends when its last window closes.
#include "main_window.h"
#include "qt_serial_library.h"
#include "tick_source.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtSerialLibrary library;
    SteadyTickSource clock;
    frmMain window(library, clock);
    window.Show();
    return app.exec();
}
