// Built under the window's name, tm60tool, so that its settings are the window's: prints
// the restart and communication-reset codes the window takes from them, as tm60ctl
// names shows them.
#include "shell/firmware_codes_setting.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const protocol::FirmwareCodes codes = settings::ReadFirmwareCodes();
    std::printf("%s %s\n", protocol::CodeWordText(codes.restart).c_str(),
                protocol::CodeWordText(codes.commReset).c_str());
    return 0;
}
