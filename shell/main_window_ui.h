// The controls of the main window, by their names; built by BuildControls from the lines
// of main_window_controls.h, which also gives each its name as object name.
#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class UiTimer;

struct frmMainUi {
    // The window itself: the parent of the controls outside the frames.
    QWidget* Window;

#define LABEL(name, ...) QLabel* name;
#define CHECK(name, ...) QCheckBox* name;
#define FRAME(name, ...) QGroupBox* name;
#define LIST(name, ...) QComboBox* name;
#define BOX(name, ...) QLineEdit* name;
#define BUTTON(name, ...) QPushButton* name;
#define VALUE_LIST(name, ...) QComboBox* name;
#define VALUE_BOX(name, ...) QLineEdit* name;
#define READ(name, ...) QPushButton* name;
#define SET(name, ...) QPushButton* name;
#include "shell/main_window_controls.h"

    QPushButton* Command23;
    QPlainTextEdit* txtMonitor;

    UiTimer* Timer1;
    UiTimer* timerPCComm;
};
