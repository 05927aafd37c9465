// The controls of the main window, by their names; built by BuildControls, which also
// gives each its name as object name.
#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class UiTimer;

struct frmMainUi {
    QLabel* Label5;
    QGroupBox* Frame1;
    QComboBox* ComboPort;
    QComboBox* Combt;
    QComboBox* StopBit;
    QComboBox* Parity;
    QPushButton* cmdClosePort;
    QPushButton* cmdOpenPort;
    QPushButton* Command1;
    QPushButton* Command61;
    QPushButton* Command59;
    QLabel* Label1;
    QComboBox* MODEL_X;
    QGroupBox* Frame15;
    QLineEdit* Slaveaddr;

    QGroupBox* Frame3;
    QCheckBox* temp_High;
    QLineEdit* CH1;
    QPushButton* Command8;
    QLineEdit* CH2;
    QPushButton* Command9;
    QPushButton* Command12;

    QGroupBox* Frame2;
    QPushButton* Command24;
    QPushButton* Command3;
    QLineEdit* just1;
    QPushButton* Command2;
    QPushButton* Command13;
    QLineEdit* just2;
    QPushButton* Command14;
    QPushButton* Command19;
    QPushButton* Command22;

    QGroupBox* Frame4;
    QPushButton* Command56;
    QPushButton* Command26;
    QLineEdit* Array_type_CH1;
    QPushButton* Command27;
    QPushButton* Command41;
    QLineEdit* Array_type_CH2;
    QPushButton* Command40;
    QPushButton* Command55;
    QPushButton* Command54;

    QGroupBox* Frame5;
    QPushButton* Command21;
    QLineEdit* fhGPRSaddr;
    QPushButton* Command20;

    QGroupBox* Frame7;
    QPushButton* Command6;
    QComboBox* bt;
    QPushButton* Command7;

    QGroupBox* Frame8;
    QLineEdit* RES0;
    QPushButton* Command70;
    QLineEdit* RES1;
    QPushButton* Command69;
    QPushButton* Command66;

    QGroupBox* Frame24;
    QPushButton* Command64;
    QComboBox* usart_stop;
    QPushButton* Command65;

    QGroupBox* Frame23;
    QPushButton* Command60;
    QComboBox* usart_PS;
    QPushButton* Command57;

    QGroupBox* Frame6;
    QLineEdit* NtcTemp;
    QPushButton* Command25;

    QGroupBox* Frame11;
    QLineEdit* random_ID;
    QPushButton* Command58;

    QGroupBox* Frame9;
    QPushButton* Command11;
    QComboBox* sensor_TYPE;
    QPushButton* Command10;

    QGroupBox* Frame10;
    QPushButton* Command16;
    QLineEdit* Update_speed;
    QPushButton* Command15;

    QPushButton* Command23;
    QPlainTextEdit* txtMonitor;

    UiTimer* Timer1;
    UiTimer* timerPCComm;
};
