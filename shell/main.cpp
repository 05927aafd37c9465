// The tm60tool executable: the real serial layer and clock, then the start sequence.
#include "module1.h"
#include "qt_serial_library.h"
#include "tick_source.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtSerialLibrary library;
    SteadyTickSource clock;
    Module1::Program program(library, clock);
    program.Main();
    return app.exec();
}
