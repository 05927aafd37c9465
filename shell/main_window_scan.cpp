// The auto search: starts the detector on the window's port object and Timer1 and
// reports each attempt in the monitor.
#include "shell/main_window.h"

#include "autodetect/auto_detect.h"
#include "device/request_engine.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

// Drops a leftover detector before making the new one, so the window's handlers hear a single
// sender. The signals are wired here, before Command1_Click starts the scan, so that its first
// StartDetect is not missed.
void frmMain::NewDetector() {
    ReleaseDetector();
    oAC = new cAutoComm(this);
    connect(oAC, &cAutoComm::StartDetect, this, &frmMain::oAC_StartDetect);
    connect(oAC, &cAutoComm::EndDetect, this, &frmMain::oAC_EndDetect);
    connect(oAC, &cAutoComm::RecvData, this, &frmMain::oAC_RecvData);
    connect(oAC, &cAutoComm::AllOK, this, &frmMain::oAC_AllOK);
}

// Does nothing without a detector, so NewDetector and oAC_AllOK can both call it unconditionally.
void frmMain::ReleaseDetector() {
    if (!oAC)
        return;
    cAutoComm* detector = oAC;
    // Cleared before Release, so autoDetector() and the handlers already see no detector while it
    // shuts down.
    oAC = nullptr;
    detector->Release();
    disconnect(detector, nullptr, this, nullptr);
    if (engine_)
        engine_->Resume();
    // oAC_AllOK gets here from inside the detector's own signal; deleting it at once would destroy
    // the sender while it is still emitting.
    detector->deleteLater();
}

void frmMain::Command1_Click() {
    if (!oComm || !engine_)
        return;
    ui_.CH1->setText(u" "_s);
    ui_.bt->setCurrentIndex(0);
    ui_.just1->setText(u" "_s);
    ui_.fhGPRSaddr->setText(u" "_s);
    // Address 0 reaches whatever module is on the line.
    const ByteArray probe = protocol::RequestFrame(protocol::ProbeRequest());
    ui_.Command1->setEnabled(false);
    // The request engine stays off the port while the detector probes it; ReleaseDetector resumes
    // it.
    engine_->Suspend();
    NewDetector();
    oAC->InitComm(*oComm, *ui_.Timer1, probe);
    oAC->StartAutoDetect();
}

void frmMain::oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate) {
    AppendMonitor(tr("开始检测: COM-%1, 波特率 = %2").arg(CurCommPort).arg(CurBaudrate));
}

void frmMain::oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK) {
    AppendMonitor(tr("完成检测: COM-%1, 波特率 = %2, %3")
                      .arg(CurCommPort)
                      .arg(CurBaudrate)
                      .arg(isOK ? tr("通讯正常") : tr("通讯超时")));
}

void frmMain::oAC_RecvData(const ByteArray& outData, bool& isContinue) {
    AppendMonitor(tr("收到: ") + u"\r\n    "_s +
                  QString::fromStdString(cAutoComm::GetHEXString(outData)));
    // False ends the scan at this answer; true would send the detector on to the next rate.
    isContinue = false;
    if (!oAC)
        return;
    // findData gives -1 for a port the list lacks, and the selection then stays as it was.
    const int port = ui_.ComboPort->findData(oAC->ComPort());
    if (port >= 0)
        ui_.ComboPort->setCurrentIndex(port);
    const int baud = ui_.Combt->findData(oAC->Baudrate());
    if (baud >= 0)
        ui_.Combt->setCurrentIndex(baud);
}

void frmMain::oAC_AllOK() {
    AppendMonitor(tr("检测完成!"));
    ReleaseDetector();
    ui_.Command1->setEnabled(true);
}

cAutoComm* frmMain::autoDetector() const {
    return oAC;
}
