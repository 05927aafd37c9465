// The auto search: starts the detector on the window's port object and Timer1 and
// reports each attempt in the monitor.
#include "main_window.h"

#include "auto_detect.h"
#include "request_engine.h"
#include "serial_port.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Address 0 reaches whatever module is on the line; five registers from 0x0000.
constexpr const char* kProbeCommand = "00 03 00 00 00 05";
} // namespace

void frmMain::NewDetector() {
    ReleaseDetector();
    oAC = new cAutoComm(this);
    connect(oAC, &cAutoComm::StartDetect, this, &frmMain::oAC_StartDetect);
    connect(oAC, &cAutoComm::EndDetect, this, &frmMain::oAC_EndDetect);
    connect(oAC, &cAutoComm::RecvData, this, &frmMain::oAC_RecvData);
    connect(oAC, &cAutoComm::AllOK, this, &frmMain::oAC_AllOK);
}

void frmMain::ReleaseDetector() {
    if (!oAC)
        return;
    cAutoComm* detector = oAC;
    oAC = nullptr;
    detector->Release();
    disconnect(detector, nullptr, this, nullptr);
    detector->deleteLater();
}

void frmMain::Command1_Click() {
    if (!oComm || !engine_)
        return;
    CH1->setText(QStringLiteral(" "));
    bt->setCurrentIndex(0);
    just1->setText(QStringLiteral(" "));
    fhGPRSaddr->setText(QStringLiteral(" "));
    const ByteArray probe = CompleteFrame(kProbeCommand).value_or(ByteArray{});
    Command1->setEnabled(false);
    engine_->RequestCode = device::code::kScan;
    NewDetector();
    oAC->InitComm(*oComm, *Timer1, probe);
    oAC->StartAutoDetect();
}

void frmMain::oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate) {
    AppendMonitor(
        QString::fromUtf8("开始检测: COM-%1, 波特率 = %2").arg(CurCommPort).arg(CurBaudrate));
}

void frmMain::oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK) {
    AppendMonitor(QString::fromUtf8("完成检测: COM-%1, 波特率 = %2, %3")
                      .arg(CurCommPort)
                      .arg(CurBaudrate)
                      .arg(QString::fromUtf8(isOK ? "通讯正常" : "通讯超时")));
}

void frmMain::oAC_RecvData(const ByteArray& outData, bool& isContinue) {
    AppendMonitor(QString::fromUtf8("收到: \r\n    ") +
                  QString::fromStdString(cAutoComm::GetHEXString(outData)));
    isContinue = false;
    if (!oAC)
        return;
    const int port = ComboPort->findText(QStringLiteral("COM%1").arg(oAC->ComPort()),
                                         Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (port >= 0)
        ComboPort->setCurrentIndex(port);
    for (int i = 0; i < Combt->count(); ++i) {
        bool ok = false;
        if (Combt->itemText(i).toInt(&ok) == oAC->Baudrate() && ok) {
            Combt->setCurrentIndex(i);
            break;
        }
    }
}

void frmMain::oAC_AllOK() {
    AppendMonitor(QString::fromUtf8("检测完成!"));
    ReleaseDetector();
    Command1->setEnabled(true);
}

cAutoComm* frmMain::autoDetector() const {
    return oAC;
}
