// The main window's controls as data, one line per control in the order they are made
// (the order of the keyboard's focus chain), each with its name, parent, caption, place in
// twips and font size (0: the window's), and for the controls bound to the module the
// table row they show, read or write. Included once for the members of frmMainUi, once to
// build the controls and once for the binding table; the includer defines the line macros
// it needs, the others expand to nothing.
//
//   LABEL(name, parent, caption, x, y, w, h, pt, bold, style)
//   CHECK(name, parent, caption, x, y, w, h, pt, bold, style)
//   FRAME(name, parent, caption, x, y, w, h, pt, tip)
//   LIST(name, parent, entries, x, y, w, h, pt, tip)
//   BOX(name, parent, text, x, y, w, h, tip)
//   BUTTON(name, parent, caption, x, y, w, h, pt, tip)
//   VALUE_LIST(name, parent, entries, x, y, w, h, pt, tip, row): the list showing a row
//   VALUE_BOX(name, parent, text, x, y, w, h, tip, row, clear): the box showing a row,
//       cleared to a blank or to empty by its read buttons
//   READ(name, parent, caption, x, y, w, h, pt, read, marks): a read button; `marks`: fine
//       readings off 25 degrees are shown red
//   SET(name, parent, caption, x, y, w, h, pt, tip, write): a set button; it takes its
//       input from the controls of the values it writes
//   VALUE(frame, caption, x, y, w, h, box, text, x, y, w, h, tip, row, read, caption,
//       x, y, w, h): a read-only value in a frame of its own, with its box and its read
//       button
//
// `Window` is the window itself; NO_TIP is a control without tooltip.

#ifndef LABEL
#define LABEL(name, parent, caption, x, y, w, h, pt, bold, style)
#endif
#ifndef CHECK
#define CHECK(name, parent, caption, x, y, w, h, pt, bold, style)
#endif
#ifndef FRAME
#define FRAME(name, parent, caption, x, y, w, h, pt, tip)
#endif
#ifndef LIST
#define LIST(name, parent, entries, x, y, w, h, pt, tip)
#endif
#ifndef BOX
#define BOX(name, parent, text, x, y, w, h, tip)
#endif
#ifndef BUTTON
#define BUTTON(name, parent, caption, x, y, w, h, pt, tip)
#endif
#ifndef VALUE_LIST
#define VALUE_LIST(name, parent, entries, x, y, w, h, pt, tip, row)
#endif
#ifndef VALUE_BOX
#define VALUE_BOX(name, parent, text, x, y, w, h, tip, row, clear)
#endif
#ifndef READ
#define READ(name, parent, caption, x, y, w, h, pt, read, marks)
#endif
#ifndef SET
#define SET(name, parent, caption, x, y, w, h, pt, tip, write)
#endif
#ifndef VALUE
#define VALUE(frame, caption, x, y, w, h, box, text, bx, by, bw, bh, tip, row, read, rcaption, rx, \
              ry, rw, rh)                                                                          \
    FRAME(frame, Window, caption, x, y, w, h, kFramePt, NO_TIP)                                    \
    VALUE_BOX(box, frame, text, bx, by, bw, bh, tip, row, Empty)                                   \
    READ(read, frame, rcaption, rx, ry, rw, rh, 0, ReadOf(row), false)
#endif

// clang-format off
LABEL(Label5, Window, QT_TRANSLATE_NOOP("frmMain", "TM60 调试软件"), 240, 120, 9480, 615, 27.75, true, "color: rgb(0, 0, 255);")

// Port panel.
FRAME(Frame1, Window, QT_TRANSLATE_NOOP("frmMain", "通迅口"), 240, 840, 3810, 1095, 9, NO_TIP)
LIST(ComboPort, Frame1, NoEntries(), 120, 240, 975, 300, 9, NO_TIP)
LIST(Combt, Frame1, LineRates(), 1200, 240, 1215, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "不支持43000"))
LIST(StopBit, Frame1, LineStopBits(), 2520, 240, 1215, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "不支持1.5位"))
LIST(Parity, Frame1, LineParities(), 2520, 600, 1215, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "不支持43000"))
BUTTON(cmdClosePort, Frame1, QT_TRANSLATE_NOOP("frmMain", "关闭"), 480, 600, 555, 345, 9, NO_TIP)
BUTTON(cmdOpenPort, Frame1, QT_TRANSLATE_NOOP("frmMain", "打开"), 1440, 585, 585, 345, 9, NO_TIP)
// Placed beyond the frame's right edge and never shown.
BUTTON(Command1, Frame1, QT_TRANSLATE_NOOP("frmMain", "自动查找"), 4680, 240, 1335, 735, 0, QT_TRANSLATE_NOOP("frmMain", "请先关闭串口"))

SET(Command61, Window, QT_TRANSLATE_NOOP("frmMain", "复位通信参数"), 4200, 1320, 1335, 615, 9, QT_TRANSLATE_NOOP("frmMain", "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1"), WriteOf("comm-reset"))
SET(Command59, Window, QT_TRANSLATE_NOOP("frmMain", "重启模块"), 5640, 1320, 1335, 615, 0, NO_TIP, WriteOf("restart"))

LABEL(Label1, Window, QT_TRANSLATE_NOOP("frmMain", "型号选择"), 7560, 1200, 1215, 255, 10.5, false, "")
LIST(MODEL_X, Window, Codes(protocol::ModelNames()), 7560, 1560, 1215, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "不支持1.5位"))

FRAME(Frame15, Window, QT_TRANSLATE_NOOP("frmMain", "地址"), 8880, 960, 975, 810, kFramePt, NO_TIP)
BOX(Slaveaddr, Frame15, "0", 105, 315, 735, 375, QT_TRANSLATE_NOOP("frmMain", "需要配置的设备的站地址"))

// Live temperatures.
FRAME(Frame3, Window, QT_TRANSLATE_NOOP("frmMain", "实时温度(℃)"), 240, 2025, 2895, 1860, kFramePt, NO_TIP)
CHECK(temp_High, Frame3, QT_TRANSLATE_NOOP("frmMain", "0.01度"), 1680, 0, 975, 285, 9, true, "color: rgb(255, 0, 0);")
VALUE_BOX(CH1, Frame3, "", 120, 315, 1215, 375, NO_TIP, "ch1", Blank)
READ(Command8, Frame3, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 1455, 315, 1335, 375, 0, ReadOf("ch1"), false)
VALUE_BOX(CH2, Frame3, "", 105, 765, 1215, 375, NO_TIP, "ch2", Blank)
READ(Command9, Frame3, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 1455, 765, 1335, 375, 0, ReadOf("ch2"), false)
READ(Command12, Frame3, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 480, 1320, 1665, 375, 10.5, GroupReadOf("ch1"), true)

// Offsets.
FRAME(Frame2, Window, QT_TRANSLATE_NOOP("frmMain", "偏移值设置"), 3240, 2025, 3135, 1860, kFramePt, QT_TRANSLATE_NOOP("frmMain", "(-12.8-12.7)"))
BUTTON(Command24, Frame2, QT_TRANSLATE_NOOP("frmMain", "Reset"), 2340, 0, 780, 330, 9, NO_TIP)
SET(Command3, Frame2, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 855, 375, 0, NO_TIP, WriteOf("offset1"))
VALUE_BOX(just1, Frame2, "0", 1125, 315, 855, 375, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7"), "offset1", Blank)
READ(Command2, Frame2, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 360, 855, 375, 0, ReadOf("offset1"), false)
SET(Command13, Frame2, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 810, 855, 375, 0, NO_TIP, WriteOf("offset2"))
VALUE_BOX(just2, Frame2, "0", 1140, 765, 855, 375, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7"), "offset2", Blank)
READ(Command14, Frame2, QT_TRANSLATE_NOOP("frmMain", "读取"), 2175, 810, 855, 375, 0, ReadOf("offset2"), false)
SET(Command19, Frame2, QT_TRANSLATE_NOOP("frmMain", "设置所有"), 135, 1320, 1350, 375, 10.5, NO_TIP, PairWriteOf("offset1"))
READ(Command22, Frame2, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 1620, 1320, 1395, 375, 10.5, GroupReadOf("offset1"), false)

// NTC B values.
FRAME(Frame4, Window, QT_TRANSLATE_NOOP("frmMain", "传感器B值设置"), 6480, 2040, 3375, 1875, kFramePt, NO_TIP)
BUTTON(Command56, Frame4, QT_TRANSLATE_NOOP("frmMain", "Reset"), 2400, 0, 780, 330, 9, NO_TIP)
SET(Command26, Frame4, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 360, 735, 375, 0, NO_TIP, WriteOf("b1"))
VALUE_BOX(Array_type_CH1, Frame4, "0", 960, 360, 975, 375, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-12.8~12.7)"), "b1", Empty)
READ(Command27, Frame4, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 2040, 360, 1230, 375, 0, ReadOf("b1"), false)
SET(Command41, Frame4, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 855, 735, 375, 0, NO_TIP, WriteOf("b2"))
VALUE_BOX(Array_type_CH2, Frame4, "0", 960, 810, 975, 375, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-12.8~12.7)"), "b2", Empty)
READ(Command40, Frame4, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 2040, 855, 1230, 375, 0, ReadOf("b2"), false)
SET(Command55, Frame4, QT_TRANSLATE_NOOP("frmMain", "设置所有"), 360, 1290, 1350, 375, 10.5, NO_TIP, PairWriteOf("b1"))
READ(Command54, Frame4, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 1845, 1290, 1395, 375, 10.5, GroupReadOf("b1"), false)

// Station address of the module.
FRAME(Frame5, Window, QT_TRANSLATE_NOOP("frmMain", "站地址设置"), 225, 3975, 2910, 855, kFramePt, NO_TIP)
SET(Command21, Frame5, QT_TRANSLATE_NOOP("frmMain", "设置"), 75, 360, 855, 375, 0, NO_TIP, WriteOf("address"))
VALUE_BOX(fhGPRSaddr, Frame5, "1", 1035, 360, 855, 375, NO_TIP, "address", Blank)
READ(Command20, Frame5, QT_TRANSLATE_NOOP("frmMain", "读取"), 1935, 360, 855, 375, 0, ReadOf("address"), false)

// Baud rate of the module.
FRAME(Frame7, Window, QT_TRANSLATE_NOOP("frmMain", "波特率"), 3240, 3975, 3105, 855, kFramePt, NO_TIP)
SET(Command6, Frame7, QT_TRANSLATE_NOOP("frmMain", "设置"), 90, 315, 735, 375, 0, NO_TIP, WriteOf("baud"))
VALUE_LIST(bt, Frame7, Codes(protocol::BaudCodes()), 945, 360, 1215, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "不支持43000"), "baud")
READ(Command7, Frame7, QT_TRANSLATE_NOOP("frmMain", "读取"), 2280, 315, 735, 375, 0, ReadOf("baud"), false)

// NTC resistances.
FRAME(Frame8, Window, QT_TRANSLATE_NOOP("frmMain", "NTC阻值(Ω)"), 6480, 3960, 3375, 1860, kFramePt, NO_TIP)
VALUE_BOX(RES0, Frame8, "", 120, 315, 1695, 375, NO_TIP, "ntc1", Empty)
READ(Command70, Frame8, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 1920, 315, 1335, 375, 0, ReadOf("ntc1"), false)
VALUE_BOX(RES1, Frame8, "", 105, 765, 1695, 375, NO_TIP, "ntc2", Empty)
READ(Command69, Frame8, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 1920, 765, 1335, 375, 0, ReadOf("ntc2"), false)
READ(Command66, Frame8, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 720, 1200, 1665, 375, 10.5, GroupReadOf("ntc1"), false)

// Stop bits of the module.
FRAME(Frame24, Window, QT_TRANSLATE_NOOP("frmMain", "停止位"), 240, 4920, 2895, 855, kFramePt, NO_TIP)
SET(Command64, Frame24, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 735, 375, 0, NO_TIP, WriteOf("stop-bits"))
VALUE_LIST(usart_stop, Frame24, Codes(protocol::StopBitCodes()), 960, 360, 975, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "PC端不支持1.5，可使用2.0停止位测试"), "stop-bits")
READ(Command65, Frame24, QT_TRANSLATE_NOOP("frmMain", "读取"), 2040, 360, 735, 375, 0, ReadOf("stop-bits"), false)

// Parity of the module.
FRAME(Frame23, Window, QT_TRANSLATE_NOOP("frmMain", "校验"), 3240, 4920, 3135, 885, kFramePt, NO_TIP)
SET(Command60, Frame23, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 735, 375, 0, NO_TIP, WriteOf("parity"))
VALUE_LIST(usart_PS, Frame23, Codes(protocol::ParityCodes()), 960, 360, 1095, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示"), "parity")
READ(Command57, Frame23, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 360, 855, 375, 0, ReadOf("parity"), false)

VALUE(Frame6, QT_TRANSLATE_NOOP("frmMain", "模块温度"), 240, 5880, 2895, 855,
      NtcTemp, "1", 240, 360, 1455, 375, NO_TIP, "module-temp",
      Command25, QT_TRANSLATE_NOOP("frmMain", "读取"), 1800, 360, 855, 375)

VALUE(Frame11, QT_TRANSLATE_NOOP("frmMain", "ID"), 3240, 5880, 3135, 810,
      random_ID, "", 240, 240, 1695, 375, QT_TRANSLATE_NOOP("frmMain", "硬件随机编号"), "id",
      Command58, QT_TRANSLATE_NOOP("frmMain", "读取"), 2025, 315, 855, 375)

// Sensor type.
FRAME(Frame9, Window, QT_TRANSLATE_NOOP("frmMain", "传感器类型"), 6480, 5880, 3135, 795, kFramePt, NO_TIP)
SET(Command11, Frame9, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 240, 735, 375, 0, NO_TIP, WriteOf("sensor"))
VALUE_LIST(sensor_TYPE, Frame9, Codes(protocol::SensorTypesDigital()), 960, 240, 1095, 330, 10.5, QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示"), "sensor")
READ(Command10, Frame9, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 240, 855, 375, 0, ReadOf("sensor"), false)

// Sensor update speed.
FRAME(Frame10, Window, QT_TRANSLATE_NOOP("frmMain", "传感器更新速度设置"), 240, 6840, 2910, 855, kFramePt, NO_TIP)
SET(Command16, Frame10, QT_TRANSLATE_NOOP("frmMain", "设置"), 75, 360, 855, 375, 0, NO_TIP, WriteOf("update-speed"))
VALUE_BOX(Update_speed, Frame10, "1", 1035, 360, 855, 375, NO_TIP, "update-speed", Blank)
READ(Command15, Frame10, QT_TRANSLATE_NOOP("frmMain", "读取"), 1935, 360, 855, 375, 0, ReadOf("update-speed"), false)
// clang-format on

#undef LABEL
#undef CHECK
#undef FRAME
#undef LIST
#undef BOX
#undef BUTTON
#undef VALUE_LIST
#undef VALUE_BOX
#undef READ
#undef SET
#undef VALUE
