<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>frmMain</name>
    <message>
        <source>TM60 变送器 调试软件 </source>
        <translatorcomment>window title; the maker&apos;s web address follows</translatorcomment>
        <translation>TM60 Transmitter Configuration Tool </translation>
    </message>
    <message>
        <source>发送: </source>
        <translatorcomment>monitor label before a sent frame</translatorcomment>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translatorcomment>monitor label before a received frame</translatorcomment>
        <translation>Received: </translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>Serial port not open!</translation>
    </message>
    <message>
        <source>串口发送失败!</source>
        <translation>Send failed!</translation>
    </message>
    <message>
        <source>复位成功</source>
        <translatorcomment>the module&apos;s communication reset worked</translatorcomment>
        <translation>Comm. settings reset</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>输入值无效!</source>
        <translation>Invalid value!</translation>
    </message>
    <message>
        <source>请先选择</source>
        <translatorcomment>a set button whose list has no entry chosen</translatorcomment>
        <translation>Choose a value first</translation>
    </message>
    <message>
        <source>不支持</source>
        <translatorcomment>baud code 0: the module reports no supported rate; list entry, keep it short</translatorcomment>
        <translation>N/A</translation>
    </message>
    <message>
        <source>TM60 调试软件</source>
        <translation>TM60 Transmitter Configuration Tool</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translatorcomment>the serial port panel</translatorcomment>
        <translation>Port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 baud not supported</translation>
    </message>
    <message>
        <source>不支持1.5位</source>
        <translation>1.5 stop bits not supported</translation>
    </message>
    <message>
        <source>None</source>
        <translatorcomment>parity of the PC&apos;s serial port</translatorcomment>
        <translation>None</translation>
    </message>
    <message>
        <source>Odd</source>
        <translatorcomment>parity of the PC&apos;s serial port</translatorcomment>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Even</source>
        <translatorcomment>parity of the PC&apos;s serial port</translatorcomment>
        <translation>Even</translation>
    </message>
    <message>
        <source>关闭</source>
        <translatorcomment>closes the serial port; tiny button</translatorcomment>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translatorcomment>opens the serial port; tiny button</translatorcomment>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Auto search</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the serial port first</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translatorcomment>resets the module&apos;s baud rate, parity, stop bits and address</translatorcomment>
        <translation>Reset comm.
settings</translation>
    </message>
    <message>
        <source>在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1</source>
        <translation>Works only within 2 s of the module&apos;s power-up: sets 9600 baud, 8 N 1 and station address 1</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translatorcomment>restarts the module</translatorcomment>
        <translation>Restart</translation>
    </message>
    <message>
        <source>型号选择</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>地址</source>
        <translatorcomment>station address the requests go to</translatorcomment>
        <translation>Address</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址</source>
        <translation>Station address of the module to configure</translation>
    </message>
    <message>
        <source>实时温度(℃)</source>
        <translatorcomment>live channel temperatures; the 0.01 check box sits right of it</translatorcomment>
        <translation>Temperature °C</translation>
    </message>
    <message>
        <source>0.01度</source>
        <translatorcomment>resolution of 0.01 degree</translatorcomment>
        <translation>0.01°</translation>
    </message>
    <message>
        <source>读取CH1</source>
        <translation>Read CH1</translation>
    </message>
    <message>
        <source>读取CH2</source>
        <translation>Read CH2</translation>
    </message>
    <message>
        <source>读取所有</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>偏移值设置</source>
        <translatorcomment>calibration offsets</translatorcomment>
        <translation>Offsets</translation>
    </message>
    <message>
        <source>(-12.8-12.7)</source>
        <translation>(-12.8 to 12.7)</translation>
    </message>
    <message>
        <source>Reset</source>
        <translatorcomment>puts the default values into the fields</translatorcomment>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7</source>
        <translation>Range -10.00 to +10.00; P and K series -12.8 to 12.7</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置所有</source>
        <translation>Set all</translation>
    </message>
    <message>
        <source>传感器B值设置</source>
        <translatorcomment>NTC B values</translatorcomment>
        <translation>NTC B value</translation>
    </message>
    <message>
        <source>设置范围为(-12.8~12.7)</source>
        <translation>Range -12.8 to 12.7</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translatorcomment>the module&apos;s own address</translatorcomment>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>NTC阻值(Ω)</source>
        <translation>NTC resistance (Ω)</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>This PC cannot use 1.5 stop bits; test with 2</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>可设置为物理量或AD值显示</source>
        <translatorcomment>tooltip as the original program has it, also on the parity list</translatorcomment>
        <translation>Shows the measured value or the raw AD value</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translatorcomment>the module&apos;s own temperature</translatorcomment>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>传感器类型</source>
        <translation>Sensor type</translation>
    </message>
    <message>
        <source>传感器更新速度设置</source>
        <translation>Update rate</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation>This software does not support 43000 baud</translation>
    </message>
    <message>
        <source>传感器B值可随便设置,正负温测量，</source>
        <translation>Any NTC B value can be set; temperatures above and below zero are measured,</translation>
    </message>
    <message>
        <source>温度精确到一位小数点</source>
        <translatorcomment>continues the line before</translatorcomment>
        <translation>temperatures to one decimal place</translation>
    </message>
    <message>
        <source>CLR</source>
        <translatorcomment>clears the monitor</translatorcomment>
        <translation>CLR</translation>
    </message>
    <message>
        <source>开始检测: COM-%1, 波特率 = %2</source>
        <translatorcomment>auto search line; %1 port number, %2 rate</translatorcomment>
        <translation>Trying COM%1 at %2 baud</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, %3</source>
        <translatorcomment>%3 is the outcome below</translatorcomment>
        <translation>COM%1 at %2 baud: %3</translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translatorcomment>outcome of a probe</translatorcomment>
        <translation>answered</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translatorcomment>outcome of a probe</translatorcomment>
        <translation>no answer</translation>
    </message>
    <message>
        <source>收到: </source>
        <translatorcomment>auto search: the answer&apos;s bytes follow</translatorcomment>
        <translation>Received: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Search done!</translation>
    </message>
</context>
<context>
    <name>frmSplash</name>
    <message>
        <source>版权信息</source>
        <translatorcomment>splash frame caption</translatorcomment>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>TM60 温度变送模块调试软件 </source>
        <translatorcomment>splash; the maker&apos;s name and version follow</translatorcomment>
        <translation>TM60 Transmitter Configuration Tool </translation>
    </message>
</context>
</TS>
