<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>InfoDialogs</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>命令行工具</source>
        <translation>Command-line tool</translation>
    </message>
    <message>
        <source>KT26调试软件</source>
        <translation>KT26 Transmitter Tool</translation>
    </message>
    <message>
        <source>KT26 温度变送模块的调试与检测工具。</source>
        <translation>A tool for setting up and checking KT26 temperature transmitter modules.</translation>
    </message>
    <message>
        <source>本软件以 MIT 许可证发布。</source>
        <translation>This program is released under the MIT licence.</translation>
    </message>
    <message>
        <source>使用 Qt %1（GNU LGPL 第 3 版），版权所有 The Qt Company Ltd. 及其他贡献者。</source>
        <translation>Uses Qt %1 (GNU LGPL version 3), copyright The Qt Company Ltd. and other contributors.</translation>
    </message>
    <message>
        <source>虚拟模块 kt26sim 使用 libmodbus（GNU LGPL 第 2.1 版或更高版本），版权所有 Stéphane Raimbault 及其他贡献者。</source>
        <translation>The virtual module kt26sim uses libmodbus (GNU LGPL version 2.1 or later), copyright Stéphane Raimbault and other contributors.</translation>
    </message>
    <message>
        <source>kt26ctl 是本工具的命令行版本，按名称读取和设置模块的值，适合脚本和批量调试。

命令:
  ports                       列出串口（COM 编号及其设备）
  get [名称...]               读取值（不给名称时读取全部可读的值）
  set 名称=值...              设置值；每个值都核对回显并读回
  restart                     重启模块
  reset [--wait 秒]           通信参数复位为站地址 1、9600 8N1（模块上电 2 秒内）
  watch [名称...]             反复读取，每次一行并带时间
  listen                      解码模块自动发送的帧
  find                        在各串口、各波特率、校验和停止位上查找模块
  profile save|diff|apply 文件  保存、比较、应用档案（应用后跟随并读回）
  record                      读取模块并在调试记录中添加一行

常用选项: -p 串口（COM3 或设备路径）, -b 波特率, --parity, --stop, -a 站地址,
  --json（机器可读的输出）, -v（显示收发的帧）

例如:
  kt26ctl ports
  kt26ctl -p COM3 get temperature sensor_type
  kt26ctl -p COM3 set sensor_type=+4~+20MA lower_limit=0 upper_limit=100
  kt26ctl find --ports all
  kt26ctl -p COM3 profile apply site.json --verify

完整说明: kt26ctl --help, man kt26ctl</source>
        <translation>kt26ctl is the command-line version of this tool: it reads and sets the module&apos;s values by name, for scripts and batch commissioning.

Commands:
  ports                       list the serial ports (COM numbers and their devices)
  get [name...]               read values (all readable values when no name is given)
  set name=value...           set values; each value&apos;s echo is checked and read back
  restart                     restart the module
  reset [--wait s]            reset the line settings to station 1, 9600 8N1 (within 2 s of power-up)
  watch [name...]             read again and again, one line each time with the time
  listen                      decode the frames the module sends by itself
  find                        find modules on every port, baud rate, parity and stop bits
  profile save|diff|apply file  save, compare, apply a profile (followed and read back after an apply)
  record                      read the module and add a line to the commissioning records

Common options: -p port (COM3 or a device path), -b baud rate, --parity, --stop, -a station,
  --json (machine-readable output), -v (show the frames sent and received)

For example:
  kt26ctl ports
  kt26ctl -p COM3 get temperature sensor_type
  kt26ctl -p COM3 set sensor_type=+4~+20MA lower_limit=0 upper_limit=100
  kt26ctl find --ports all
  kt26ctl -p COM3 profile apply site.json --verify

Full description: kt26ctl --help, man kt26ctl</translation>
    </message>
</context>
<context>
    <name>MonitorEdit</name>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>PortAccess</name>
    <message>
        <source>没有访问 %1 的权限。该设备属于 %2 组，请执行 sudo usermod -aG %2 $USER 然后重新登录</source>
        <translation>No permission to access %1. The device belongs to group %2: run sudo usermod -aG %2 $USER, then log in again</translation>
    </message>
    <message>
        <source>没有访问 %1 的权限。你已经在 %2 组里，但这次登录早于加入该组，请注销后重新登录</source>
        <translation>No permission to access %1. You are in group %2, but this login began before you joined it: log out and log in again</translation>
    </message>
    <message>
        <source>没有访问 %1 的权限: 只有 root 能打开它 (%4, 属于 %3:%2)，加入哪个组都没有用。请管理员加一条 udev 规则，例如在 /etc/udev/rules.d/99-kt26.rules 中写 KERNEL==&quot;%5&quot;, GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;，再把你加入 dialout 组；或者请管理员帮忙</source>
        <translation>No permission to access %1: only root may open it (%4, owned by %3:%2), so joining a group will not help. Ask the administrator to add a udev rule, for example KERNEL==&quot;%5&quot;, GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot; in /etc/udev/rules.d/99-kt26.rules, and to add you to group dialout; or ask the administrator for help</translation>
    </message>
    <message>
        <source>没有访问 %1 的权限: 这个虚拟终端属于用户 %3 (%4)。请用同一个用户启动虚拟模块和本软件</source>
        <translation>No permission to access %1: this pseudo-terminal belongs to user %3 (%4). Start the virtual module and this program as the same user</translation>
    </message>
</context>
<context>
    <name>PortDescription</name>
    <message>
        <source>网络串口服务器，原始 TCP，串口参数由服务器设定</source>
        <translation>network serial server, raw TCP, line settings set by the server</translation>
    </message>
    <message>
        <source>网络串口服务器，RFC 2217，串口参数由本工具设定</source>
        <translation>network serial server, RFC 2217, line settings set by this tool</translation>
    </message>
    <message>
        <source>Modbus TCP 网关: 请求以 MBAP 发出，回复转换为 RTU 帧，监视窗显示 RTU 帧</source>
        <translation>Modbus TCP gateway: requests go out as MBAP, replies are turned into RTU frames, the monitor shows RTU frames</translation>
    </message>
    <message>
        <source>虚拟模块</source>
        <translation>virtual module</translation>
    </message>
</context>
<context>
    <name>ProtocolTexts</name>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation>Please choose first<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>复位成功</source>
        <translation>Reset done</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>开路</source>
        <translation>Open circuit</translation>
    </message>
    <message>
        <source>短路</source>
        <translation>Short circuit</translation>
    </message>
    <message>
        <source>请输入一个整数 (-2147483648 到 2147483647)</source>
        <translation>enter a whole number (-2147483648 to 2147483647)</translation>
    </message>
    <message>
        <source>请输入一个数 (-3276.8 到 3276.7)</source>
        <translation>enter a number (-3276.8 to 3276.7)</translation>
    </message>
    <message>
        <source>通迅地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>偏移值设置(-12.8-12.7)</source>
        <translation>Offset (-12.8 to 12.7)</translation>
    </message>
    <message>
        <source>自动发送时间间隔（0.1S）</source>
        <translation>Auto-send interval (0.1 s)</translation>
    </message>
    <message>
        <source>物理量设置 上限</source>
        <translation>Measuring range, high</translation>
    </message>
    <message>
        <source>物理量设置 下限</source>
        <translation>Measuring range, low</translation>
    </message>
    <message>
        <source>模块拒绝请求</source>
        <translation>Module refused the request</translation>
    </message>
    <message>
        <source>异常码</source>
        <translation>exception code</translation>
    </message>
    <message>
        <source>非法功能码</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>设备故障</source>
        <translation>device failure</translation>
    </message>
    <message>
        <source>设置中 [</source>
        <translation>In the settings, [</translation>
    </message>
    <message>
        <source> 的值 &quot;</source>
        <translation> has the value &quot;</translation>
    </message>
    <message>
        <source>&quot; 不能用: 只能是 0 到 65535 的十进制数, 或 0x 后跟 1 到 4 位十六进制数字 (例如 0x55AA)。命令没有发送</source>
        <translation>&quot;, which cannot be used: it must be a decimal number from 0 to 65535, or 0x followed by 1 to 4 hex digits (for example 0x55AA). The command was not sent</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>KT26 调试软件 </source>
        <translation>KT26 Transmitter Tool </translation>
    </message>
    <message>
        <source>KT26调试软件</source>
        <translation>KT26 Transmitter Tool</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>物理量设置</source>
        <translation>Measuring range</translation>
    </message>
    <message>
        <source>实时AD值</source>
        <translation>Live AD value, CH1</translation>
    </message>
    <message>
        <source>实时AD值（16Bit)协议1</source>
        <translation>Live AD 16-bit, protocol 1</translation>
    </message>
    <message>
        <source>实时AD值（16Bit)协议2</source>
        <translation>Live AD 16-bit, protocol 2</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>偏移值设置(-12.8-12.7)</source>
        <translation>Offset (-12.8 to 12.7)</translation>
    </message>
    <message>
        <source>实时温度</source>
        <translation>Live temperature</translation>
    </message>
    <message>
        <source>自动发送时间间隔（0.1S）</source>
        <translation>Auto-send interval (0.1 s)</translation>
    </message>
    <message>
        <source>自动发送协议</source>
        <translation>Auto-send protocol</translation>
    </message>
    <message>
        <source>自动发送功能</source>
        <translation>Auto-send</translation>
    </message>
    <message>
        <source>通迅地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>传感器类型设置</source>
        <translation>Sensor type</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>上限读取</source>
        <translation>Read high</translation>
    </message>
    <message>
        <source>上限设置</source>
        <translation>Set high</translation>
    </message>
    <message>
        <source>下限读取</source>
        <translation>Read low</translation>
    </message>
    <message>
        <source>下限设置</source>
        <translation>Set low</translation>
    </message>
    <message>
        <source>CH1读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>32位</source>
        <translation>32bit</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation>Reset comms</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Auto find</translation>
    </message>
    <message>
        <source>请选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation>This program does not support 43000 baud</translation>
    </message>
    <message>
        <source>读取前先选择通道和读取输取输入类型，否则显示的值将会不对</source>
        <translation>Choose the channel and the input type before reading, or the value shown will be wrong</translation>
    </message>
    <message>
        <source>在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1</source>
        <translation>Sent within 2 s of the module&apos;s power-up, this resets its baud rate, parity, stop bits and station address to 9600, 8 N 1, station 1</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址,0为广播地址</source>
        <translation>Station address of the device to configure; 0 is the broadcast address</translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation>Random hardware ID</translation>
    </message>
    <message>
        <source>RTD型可选PT100/PT1000,TC型可选8种类型</source>
        <translation>RTD: PT100 or PT1000; thermocouple: 8 types</translation>
    </message>
    <message>
        <source>可设置为物理量或AD值显示</source>
        <translation>Can be set to show the physical value or the AD value</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC does not support 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>不支持1.5位</source>
        <translation>1.5 stop bits are not supported</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>协议1</source>
        <translation>Protocol 1</translation>
    </message>
    <message>
        <source>协议2</source>
        <translation>Protocol 2</translation>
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
        <source>串口未打开!</source>
        <translation>Serial port not open!</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>发送失败: 串口没有写出整帧 </source>
        <translation>Send failed: the port did not write the whole frame </translation>
    </message>
    <message>
        <source>开始检测: COM-</source>
        <translation>Checking: COM-</translation>
    </message>
    <message>
        <source>完成检测: COM-</source>
        <translation>Checked: COM-</translation>
    </message>
    <message>
        <source>, 波特率 = </source>
        <translation>, baud rate = </translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>communication OK</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Reply: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Scan complete!</translation>
    </message>
    <message>
        <source>串口 %1 没有打开: </source>
        <translation>Port %1 did not open: </translation>
    </message>
    <message>
        <source>%1 列出时是 %2, 现在是 %6; 请重新打开程序或刷新串口列表</source>
        <translation>%1 was %2 when listed and is now %6; restart the program or refresh the port list</translation>
    </message>
    <message>
        <source>无设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>%2 (已是另一个设备)</source>
        <translation>%2 (now another device)</translation>
    </message>
    <message>
        <source>%2 不是串口设备，请检查端口文件夹里 %1 的链接</source>
        <translation>%2 is not a serial device; check the link %1 in the ports folder</translation>
    </message>
    <message>
        <source>串口 %1 (%2) 不能打开: </source>
        <translation>Port %1 (%2) cannot be opened: </translation>
    </message>
    <message>
        <source>串口 %1 已断开 (设备被拔出或程序已结束)，串口已关闭</source>
        <translation>Port %1 is gone (the device was unplugged or its program ended); the port is closed</translation>
    </message>
    <message>
        <source>没有访问 %2 的权限。该设备属于 %3 组，请执行 sudo usermod -aG %3 $USER 然后重新登录</source>
        <translation>No permission to access %2. The device belongs to group %3: run sudo usermod -aG %3 $USER, then log in again</translation>
    </message>
    <message>
        <source>没有访问 %2 的权限。请用 ls -l %2 查看设备所属的组，执行 sudo usermod -aG &lt;组名&gt; $USER 然后重新登录</source>
        <translation>No permission to access %2. See the device&apos;s group with ls -l %2, run sudo usermod -aG &lt;group&gt; $USER, then log in again</translation>
    </message>
    <message>
        <source>通迅地址 %1 会发往广播地址 0: 请填写模块自己的站地址，或填 0 以发往广播地址</source>
        <translation>Station address %1 would go to the broadcast address 0: enter the module&apos;s own address, or 0 to send to the broadcast address</translation>
    </message>
    <message>
        <source>%2 正被其他程序使用，请先关闭那个程序</source>
        <translation>%2 is in use by another program; close that program first</translation>
    </message>
    <message>
        <source>%2 正被其他程序使用 (PID %7)，请先关闭那个程序</source>
        <translation>%2 is in use by another program (PID %7); close that program first</translation>
    </message>
    <message>
        <source>没有这个设备 %2，请检查连接线或重新插上串口适配器</source>
        <translation>No such device %2; check the cable or plug the serial adapter in again</translation>
    </message>
    <message>
        <source>PC 串口不支持波特率 %4，请选择其他波特率</source>
        <translation>The PC port does not support %4 baud; choose another rate</translation>
    </message>
    <message>
        <source>%2 不支持所选的波特率 %4、停止位或校验，请换一种设置</source>
        <translation>%2 does not support the chosen baud rate %4, stop bits or parity; choose other settings</translation>
    </message>
    <message>
        <source>%2 的驱动没有 RS-485 模式，无法切换方向线 (RTS)；转换器需要支持内核 RS-485 模式 (TIOCSRS485) 的驱动，或者自己切换收发方向 (此时请关闭 视图 → RS-485 方向控制)</source>
        <translation>the driver of %2 has no RS-485 mode, so the direction line (RTS) cannot be switched; the adapter needs a driver with the kernel&apos;s RS-485 mode (TIOCSRS485), or one that switches its direction itself (then switch off View → RS-485 direction control)</translation>
    </message>
    <message>
        <source>串口库没有说明原因，请检查设备和连接线</source>
        <translation>The serial library gave no reason; check the device and the cable</translation>
    </message>
    <message>
        <source>无应答 (已等待 %1 ms): 请检查波特率 (%2)、校验 (%3) 和站地址 (%4) 是否与模块一致</source>
        <translation>No reply (waited %1 ms): check that the baud rate (%2), parity (%3) and station address (%4) match the module&apos;s</translation>
    </message>
    <message>
        <source>校验错误: </source>
        <translation>CRC error: </translation>
    </message>
    <message>
        <source>发送</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>发送失败</source>
        <translation>send failed</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>received</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>会话日志: 不能建立文件夹 %1</source>
        <translation>Session log: cannot create the folder %1</translation>
    </message>
    <message>
        <source>会话日志: 不能写入 %1 (%2), 日志已停止</source>
        <translation>Session log: cannot write %1 (%2); the log has stopped</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>单位: °C</source>
        <translation>Unit: °C</translation>
    </message>
</context>
<context>
    <name>frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>KT26 温度变送模块调试软件 Quorvane</source>
        <translation>KT26 temperature transmitter setup tool Quorvane</translation>
    </message>
</context>
<context>
    <name>kt26::MainMenu</name>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>保存监视记录…</source>
        <translation>Save monitor log…</translation>
    </message>
    <message>
        <source>会话日志</source>
        <translation>Session log</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>全部读取</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>查找模块…</source>
        <translation>Find module…</translation>
    </message>
    <message>
        <source>档案…</source>
        <translation>Profiles…</translation>
    </message>
    <message>
        <source>调试记录…</source>
        <translation>Commissioning records…</translation>
    </message>
    <message>
        <source>视图</source>
        <translation>View</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Show time</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <translation>语言 / Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>命令行工具</source>
        <translation>Command-line tool</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>连续读取…</source>
        <translation>Watch…</translation>
    </message>
    <message>
        <source>显示通信结果</source>
        <translation>Show outcomes</translation>
    </message>
    <message>
        <source>回波抑制</source>
        <translation>Echo suppression</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>自动检测</source>
        <translation>Detect automatically</translation>
    </message>
    <message>
        <source>RS-485 方向控制 (RTS)</source>
        <translation>RS-485 direction control (RTS)</translation>
    </message>
</context>
<context>
    <name>kt26::TrendPlot</name>
    <message>
        <source>尚无读数</source>
        <translation>No readings yet</translation>
    </message>
    <message>
        <source>已暂停（仍在读取）</source>
        <translation>Paused (still reading)</translation>
    </message>
    <message>
        <source>时间 %1</source>
        <translation>Time %1</translation>
    </message>
</context>
<context>
    <name>kt26::frmMain</name>
    <message>
        <source>保存监视记录</source>
        <translation>Save monitor log</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法保存监视记录到 %1: %2</source>
        <translation>Cannot save the monitor log to %1: %2</translation>
    </message>
    <message>
        <source>全部读取: 无法打开 %1: %2</source>
        <translation>Read all: cannot open %1: %2</translation>
    </message>
    <message>
        <source>全部读取: %1</source>
        <translation>Read all: %1</translation>
    </message>
    <message>
        <source>全部读取: 读取 %1 项, 失败 %2 项, 用时 %3 ms</source>
        <translation>Read all: %1 read, %2 failed, %3 ms</translation>
    </message>
    <message>
        <source>查找模块: %1 %2, 站地址 %3</source>
        <translation>Find module: %1 %2, station %3</translation>
    </message>
    <message>
        <source>档案: %1</source>
        <translation>Profile: %1</translation>
    </message>
    <message>
        <source>调试记录: %1</source>
        <translation>Commissioning records: %1</translation>
    </message>
    <message>
        <source>连续读取: %1</source>
        <translation>Watch: %1</translation>
    </message>
</context>
<context>
    <name>kt26::tools::ApplyWords</name>
    <message>
        <source>: 读回 %1</source>
        <translation>: read back %1</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>打开端口时</source>
        <translation>while opening the port</translation>
    </message>
    <message>
        <source>复位通信参数时</source>
        <translation>while resetting the line settings</translation>
    </message>
    <message>
        <source>读取模块时</source>
        <translation>while reading the module</translation>
    </message>
    <message>
        <source>写入时</source>
        <translation>while writing</translation>
    </message>
    <message>
        <source>重启模块时</source>
        <translation>while restarting the module</translation>
    </message>
    <message>
        <source>重启后查找模块时</source>
        <translation>while looking for the module after its restart</translation>
    </message>
    <message>
        <source>读回每个值时</source>
        <translation>while reading every value back</translation>
    </message>
    <message>
        <source>重启未得到确认 (%1)</source>
        <translation>the restart was not confirmed (%1)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>无法以 %2 打开 %1</source>
        <translation>%1 cannot be opened at %2</translation>
    </message>
    <message>
        <source>模块重启后未采用 %1，仍在 %2 应答</source>
        <translation>the module did not take %1 after its restart; it still answers at %2</translation>
    </message>
    <message>
        <source>现在应答的是另一个模块: 硬件 ID %1，不是 %2</source>
        <translation>another module answers now: hardware ID %1, not %2</translation>
    </message>
    <message>
        <source>%1: 未能读回</source>
        <translation>%1: could not be read back</translation>
    </message>
    <message>
        <source>%1: 读回 %2，档案为 %3</source>
        <translation>%1: read back %2, the profile gives %3</translation>
    </message>
    <message>
        <source>模块在 %1 应答，不在 %2</source>
        <translation>the module answers at %1, not at %2</translation>
    </message>
    <message>
        <source>未写入任何值</source>
        <translation>nothing was written</translation>
    </message>
    <message>
        <source>已写入并读回: %1</source>
        <translation>written and read back: %1</translation>
    </message>
    <message>
        <source>已写入: %1</source>
        <translation>written: %1</translation>
    </message>
    <message>
        <source>正在写入，不知是否已生效: %1</source>
        <translation>being written, not known whether taken: %1</translation>
    </message>
    <message>
        <source>未写入: %1</source>
        <translation>not written: %1</translation>
    </message>
    <message>
        <source>模块重启后在 %1 应答</source>
        <translation>after its restart the module answered at %1</translation>
    </message>
    <message>
        <source>已发送重启命令，不知模块现在在何处应答</source>
        <translation>the restart was sent; where the module answers is not known</translation>
    </message>
    <message>
        <source>未重启: 已写入的通信参数在下次重启后生效</source>
        <translation>no restart: line settings written wait for the next one</translation>
    </message>
    <message>
        <source>%1，站地址 %2</source>
        <translation>%1, station %2</translation>
    </message>
    <message>
        <source>打开端口</source>
        <translation>opening the port</translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation>resetting the line settings</translation>
    </message>
    <message>
        <source>在 %1 读取模块</source>
        <translation>reading the module at %1</translation>
    </message>
    <message>
        <source>写入 %1 = %2</source>
        <translation>writing %1 = %2</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>restarting the module</translation>
    </message>
    <message>
        <source>在 %1 查找模块</source>
        <translation>looking for the module at %1</translation>
    </message>
    <message>
        <source>在 %1 读回每个值</source>
        <translation>reading every value back at %1</translation>
    </message>
    <message>
        <source>已应用并验证: 写入 %1 个值（共 %2 个）: %3，每个值读回均与档案一致；模块在 %4 应答</source>
        <translation>Applied and verified: %1 of %2 values written (%3), every value read back as the profile gives; the module answers at %4</translation>
    </message>
    <message>
        <source>未通过验证: %1；模块在 %2 应答</source>
        <translation>Not verified: %1; the module answers at %2</translation>
    </message>
    <message>
        <source>未应用: 无法以 %2 打开 %1%3；未发送任何内容</source>
        <translation>Not applied: %1 cannot be opened at %2%3; nothing was sent</translation>
    </message>
    <message>
        <source>未应用: 模块拒绝复位通信参数 (%1)%2；未写入其他值，模块仍在 %3 应答</source>
        <translation>Not applied: the module refused the reset of its line settings (%1)%2; nothing else was written, it still answers at %3</translation>
    </message>
    <message>
        <source>，模块只在上电后 2 秒内接受复位</source>
        <translation>: it takes it only in its first 2 s after power-up</translation>
    </message>
    <message>
        <source>未应用: 复位后无法以 %2 打开 %1</source>
        <translation>Not applied: %1 cannot be opened at %2 after the reset</translation>
    </message>
    <message>
        <source>未应用: 在 %2 未能读取 %1: %3；未写入任何值</source>
        <translation>Not applied: %1 could not be read at %2: %3; nothing was written</translation>
    </message>
    <message>
        <source>未应用: 模块重启后将以 %1 应答，但%2；未写入任何值</source>
        <translation>Not applied: after its restart the module would answer at %1, but %2; nothing was written</translation>
    </message>
    <message>
        <source>未应用: 模块重启后在 %1 不再应答；重启前已写入: %2</source>
        <translation>Not applied: after its restart the module no longer answers at %1; written before the restart: %2</translation>
    </message>
    <message>
        <source>未应用: 模块重启后既不在 %1（新）也不在 %2（旧）应答；重启前已写入: %3</source>
        <translation>Not applied: after its restart the module answers neither at %1 (new) nor at %2 (old); written before the restart: %3</translation>
    </message>
    <message>
        <source>模块在 %1 不再应答</source>
        <translation>the module no longer answers at %1</translation>
    </message>
    <message>
        <source>未应用: %1；已写入: %2</source>
        <translation>Not applied: %1; written: %2</translation>
    </message>
    <message>
        <source>未通过验证: 无法以 %2 打开 %1</source>
        <translation>Not verified: %1 cannot be opened at %2</translation>
    </message>
    <message>
        <source>未应用: 无法以 %2 打开 %1</source>
        <translation>Not applied: %1 cannot be opened at %2</translation>
    </message>
    <message>
        <source>未通过验证: %1；%2</source>
        <translation>Not verified: %1; %2</translation>
    </message>
    <message>
        <source>未应用: %1；%2</source>
        <translation>Not applied: %1; %2</translation>
    </message>
    <message>
        <source>已中断: %1</source>
        <translation>Interrupted: %1</translation>
    </message>
    <message>
        <source>%1、%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
</context>
<context>
    <name>kt26::tools::CommissionWords</name>
    <message>
        <source>可取: %1</source>
        <translation>it takes %1</translation>
    </message>
    <message>
        <source>可取范围: %1 至 %2</source>
        <translation>it takes %1 to %2</translation>
    </message>
    <message>
        <source>设备已不存在</source>
        <translation>the device is gone</translation>
    </message>
    <message>
        <source>端口 %1 已断开 (%2)</source>
        <translation>the port %1 was lost (%2)</translation>
    </message>
    <message>
        <source>%1端口 %2 已断开 (%3)</source>
        <translation>the port %2 was lost %1 (%3)</translation>
    </message>
    <message>
        <source>无法连接 %1 (%2)</source>
        <translation>the connection to %1 could not be made (%2)</translation>
    </message>
    <message>
        <source>%1无法连接 %2 (%3)</source>
        <translation>the connection to %2 could not be made %1 (%3)</translation>
    </message>
    <message>
        <source>与 %1 的连接已断开 (%2)</source>
        <translation>the connection to %1 was lost (%2)</translation>
    </message>
    <message>
        <source>%1与 %2 的连接已断开 (%3)</source>
        <translation>the connection to %2 was lost %1 (%3)</translation>
    </message>
    <message>
        <source>%1: 无法打开</source>
        <translation>%1: cannot be opened</translation>
    </message>
    <message>
        <source>%1: 无法打开 (%2)</source>
        <translation>%1: cannot be opened (%2)</translation>
    </message>
    <message>
        <source>%1；其余设置未试</source>
        <translation>%1; the other tries were not made</translation>
    </message>
    <message>
        <source>试过 %1 种设置中的 %2 种后</source>
        <translation>after %2 of %1 tries</translation>
    </message>
    <message>
        <source>读取模块详情时</source>
        <translation>while reading the module&apos;s details</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: %2: %3</source>
        <translation>%1: %2: %3</translation>
    </message>
    <message>
        <source>调试记录 %1</source>
        <translation>record %1</translation>
    </message>
    <message>
        <source>证书 %1</source>
        <translation>certificate %1</translation>
    </message>
    <message>
        <source>档案 %1</source>
        <translation>profile %1</translation>
    </message>
    <message>
        <source>%1: 无法创建其所在文件夹</source>
        <translation>%1: its folder cannot be made</translation>
    </message>
    <message>
        <source>%1 无法使用: %2</source>
        <translation>%1 cannot be used: %2</translation>
    </message>
    <message>
        <source>%1 无法写入: 文件是只读的</source>
        <translation>%1 cannot be written: it is read-only</translation>
    </message>
    <message>
        <source>%1 无法读取: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>%1 的列与本软件写入的不同，不是调试记录</source>
        <translation>%1 has other columns than this tool writes: it is no commissioning record</translation>
    </message>
    <message>
        <source>%1 无法写入: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>%1 无法写入: %2；未添加任何内容</source>
        <translation>%1 cannot be written: %2; nothing was added</translation>
    </message>
    <message>
        <source>%1 无法写入: 无法加载 PDF 写入程序 (libkt26certificate): %2</source>
        <translation>%1 cannot be written: the PDF writer (libkt26certificate) cannot be loaded: %2</translation>
    </message>
    <message>
        <source>无法读取: %1，档案最大只能这么大</source>
        <translation>cannot be read: %1, the most a profile may be</translation>
    </message>
    <message>
        <source>无法读取: %1</source>
        <translation>cannot be read: %1</translation>
    </message>
    <message>
        <source>不是有效的 JSON，第 %1 行第 %2 列: %3</source>
        <translation>not valid JSON at line %1, column %2: %3</translation>
    </message>
    <message>
        <source>不是档案: 应为一个 JSON 对象</source>
        <translation>not a profile: a JSON object is expected</translation>
    </message>
    <message>
        <source>出现了两次；档案中每个键只能出现一次</source>
        <translation>given twice; a profile names each key once</translation>
    </message>
    <message>
        <source>未知的键；档案可有的键: %1</source>
        <translation>unknown key; a profile has %1</translation>
    </message>
    <message>
        <source>应为 &quot;%1&quot;</source>
        <translation>must be &quot;%1&quot;</translation>
    </message>
    <message>
        <source>缺少或不是数字；本软件读取第 %1 版</source>
        <translation>missing or not a number; this tool reads version %1</translation>
    </message>
    <message>
        <source>本软件不能读取第 %1 版，只能读取第 %2 版</source>
        <translation>%1 is not a version this tool reads; it reads %2</translation>
    </message>
    <message>
        <source>应为文字或文字列表</source>
        <translation>must be a text or a list of texts</translation>
    </message>
    <message>
        <source>应为对象: {&quot;customer&quot;: &quot;...&quot;, &quot;site&quot;: &quot;...&quot;, &quot;tag&quot;: &quot;...&quot;}</source>
        <translation>must be an object: {&quot;customer&quot;: &quot;...&quot;, &quot;site&quot;: &quot;...&quot;, &quot;tag&quot;: &quot;...&quot;}</translation>
    </message>
    <message>
        <source>未知的键；job 可有的键: customer, site, tag</source>
        <translation>unknown key; a job has customer, site, tag</translation>
    </message>
    <message>
        <source>应为文字</source>
        <translation>must be a text</translation>
    </message>
    <message>
        <source>缺少: 应为按名称列出各值的对象</source>
        <translation>missing: an object of named values is expected</translation>
    </message>
    <message>
        <source>没有这个值；档案可含: %1</source>
        <translation>no such value; a profile holds %1</translation>
    </message>
    <message>
        <source>这是命令，不是值: 请写在 &quot;commands&quot; 中；档案可含: %1</source>
        <translation>a command, not a value: name it in &quot;commands&quot;; a profile holds %1</translation>
    </message>
    <message>
        <source>%1不能设置: 档案只含设置；档案可含: %2</source>
        <translation>%1 cannot be set: a profile holds settings; a profile holds %2</translation>
    </message>
    <message>
        <source>%1不能读回，应用后无法验证；档案可含: %2</source>
        <translation>%1 cannot be read back, so an apply could not prove it; a profile holds %2</translation>
    </message>
    <message>
        <source>应为文字或数字</source>
        <translation>must be a text or a number</translation>
    </message>
    <message>
        <source>“%1”不是%2可取的值，%3</source>
        <translation>&quot;%1&quot; is not a value of %2; %3</translation>
    </message>
    <message>
        <source>电脑一侧不能使用 %1 bit/s，模块重启后将无法连接</source>
        <translation>%1 bit/s cannot be used by the PC side, so the module could not be reached after its restart</translation>
    </message>
    <message>
        <source>应为列表: [&quot;reset&quot;] 或 [&quot;restart&quot;]</source>
        <translation>must be a list: [&quot;reset&quot;] or [&quot;restart&quot;]</translation>
    </message>
    <message>
        <source>“%1”不是命令；可用 reset、restart</source>
        <translation>&quot;%1&quot; is not a command; allowed reset, restart</translation>
    </message>
    <message>
        <source>档案要求执行 %1；窗口不执行档案中的命令，请用 kt26ctl --allow-commands</source>
        <translation>the profile asks for %1; the window does not run a profile&apos;s commands: use kt26ctl --allow-commands</translation>
    </message>
</context>
<context>
    <name>kt26::tools::FindDialog</name>
    <message>
        <source>查找模块</source>
        <translation>Find module</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>通信参数</source>
        <translation>Line settings</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>硬件ID</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>使用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>重新查找</source>
        <translation>Search again</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在查找…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>正在查找 %1: %2（%3/%4），最多还需 %5 秒</source>
        <translation>Searching %1: %2 (%3/%4), at most %5 s to go</translation>
    </message>
    <message>
        <source>未找到模块。</source>
        <translation>No module found.</translation>
    </message>
    <message>
        <source>找到 %1 个模块。</source>
        <translation>Modules found: %1.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>已取消。</source>
        <translation>Cancelled.</translation>
    </message>
</context>
<context>
    <name>kt26::tools::ProfileDialog</name>
    <message>
        <source>档案</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>未打开档案</source>
        <translation>No profile open</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>每个值写入后立即读回校验</source>
        <translation>Read each value back right after writing it</translation>
    </message>
    <message>
        <source>从模块保存…</source>
        <translation>Save from module…</translation>
    </message>
    <message>
        <source>打开…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>比较</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>无法打开 %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>保存档案</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <source>档案 (*.json)</source>
        <translation>Profiles (*.json)</translation>
    </message>
    <message>
        <source>读取模块…</source>
        <translation>Reading the module…</translation>
    </message>
    <message>
        <source>未保存: %1</source>
        <translation>Not saved: %1</translation>
    </message>
    <message>
        <source>已保存 %1 个值到 %2</source>
        <translation>Saved %1 values to %2</translation>
    </message>
    <message>
        <source>打开档案</source>
        <translation>Open profile</translation>
    </message>
    <message>
        <source>档案有误: %1</source>
        <translation>Profile has an error: %1</translation>
    </message>
    <message>
        <source>已打开 %1</source>
        <translation>Opened %1</translation>
    </message>
    <message>
        <source>（未读取）</source>
        <translation>(not read)</translation>
    </message>
    <message>
        <source>模块在 %1 无应答或有值未能读取</source>
        <translation>The module at %1 did not answer or a value could not be read</translation>
    </message>
    <message>
        <source>模块的每个值都与档案相同</source>
        <translation>Every value of the module is as in the profile</translation>
    </message>
    <message>
        <source>%1 个值与档案不同</source>
        <translation>%1 values differ from the profile</translation>
    </message>
    <message>
        <source>应用档案需要模块自己的站地址: 请先在通迅地址中填写（不能为 0）</source>
        <translation>Applying a profile needs the module&apos;s own station address: enter it under Station first (not 0)</translation>
    </message>
    <message>
        <source>调试记录无法写入，未发送任何内容: %1</source>
        <translation>The commissioning records cannot be written, nothing was sent: %1</translation>
    </message>
    <message>
        <source>应用档案到 %1 (%2)…</source>
        <translation>Applying the profile to %1 (%2)…</translation>
    </message>
    <message>
        <source>未能记录: %1</source>
        <translation>Not recorded: %1</translation>
    </message>
    <message>
        <source>已记录到 %1</source>
        <translation>Recorded in %1</translation>
    </message>
    <message>
        <source>模块 %1 的每个值都与档案相同。仍然应用（重启模块并读回每个值）?</source>
        <translation>Every value of the module at %1 is as the profile gives it. Apply anyway (restart the module and read every value back)?</translation>
    </message>
    <message>
        <source>应用档案将改变模块 %1 的 %2 个值，然后重启模块:
%3

是否应用?</source>
        <translation>Applying the profile changes %2 values of the module at %1, then restarts it:
%3

Apply?</translation>
    </message>
    <message>
        <source>未应用: 没有写入任何值</source>
        <translation>Not applied: no value was written</translation>
    </message>
    <message>
        <source>未保存: 未能读取%1</source>
        <translation>Not saved: %1 could not be read</translation>
    </message>
    <message>
        <source>读自 %1（%2），%3</source>
        <translation>read on %1 at %2, %3</translation>
    </message>
    <message>
        <source>%1 的通信参数由服务器设定</source>
        <translation>the line settings of %1 are the server&apos;s</translation>
    </message>
</context>
<context>
    <name>kt26::tools::ReadAll</name>
    <message>
        <source>其余 %1 项未读取（请检查波特率、校验、停止位和站地址）</source>
        <translation>The other %1 values were not read (check the baud rate, parity, stop bits and station address)</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>port not open</translation>
    </message>
    <message>
        <source>发送失败</source>
        <translation>send failed</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>port gone</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>应答不完整</source>
        <translation>incomplete reply</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>模块拒绝请求</source>
        <translation>module refused the request</translation>
    </message>
    <message>
        <source>其他站地址应答</source>
        <translation>reply from another station</translation>
    </message>
    <message>
        <source>应答与请求不符</source>
        <translation>reply does not match the request</translation>
    </message>
    <message>
        <source>收到两个不同的应答</source>
        <translation>two different replies received</translation>
    </message>
    <message>
        <source>回显不符</source>
        <translation>echo differs</translation>
    </message>
    <message>
        <source>读回值不符</source>
        <translation>read-back value differs</translation>
    </message>
    <message>
        <source>模块正在自动发送，无法分辨此值与自动发送帧</source>
        <translation>the module is sending by itself; this value could not be told from its auto-send frame</translation>
    </message>
    <message>
        <source>数值超出范围</source>
        <translation>value outside its range</translation>
    </message>
</context>
<context>
    <name>kt26::tools::RecordsDialog</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>通信参数</source>
        <translation>Line settings</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>硬件 ID</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>验证结果</source>
        <translation>Verification</translation>
    </message>
    <message>
        <source>客户</source>
        <translation>Customer</translation>
    </message>
    <message>
        <source>现场</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>位号</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>档案</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Comments</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>工具版本</source>
        <translation>Tool version</translation>
    </message>
    <message>
        <source>%1 (调试前)</source>
        <translation>%1 (as found)</translation>
    </message>
    <message>
        <source>按硬件 ID 筛选</source>
        <translation>Filter by hardware ID</translation>
    </message>
    <message>
        <source>调试记录</source>
        <translation>Commissioning records</translation>
    </message>
    <message>
        <source>记录当前模块</source>
        <translation>Record this module</translation>
    </message>
    <message>
        <source>证书…</source>
        <translation>Certificate…</translation>
    </message>
    <message>
        <source>所选行 (未选时为最后一行) 的模块的调试证书 (PDF)</source>
        <translation>The commissioning certificate (PDF) of the module in the selected row (the last row when none is selected)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>调试记录无法写入，未读取模块: %1</source>
        <translation>The commissioning records cannot be written, the module was not read: %1</translation>
    </message>
    <message>
        <source>无法打开 %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>读取模块…</source>
        <translation>Reading the module…</translation>
    </message>
    <message>
        <source>模块在 %1 无应答，未记录</source>
        <translation>The module at %1 did not answer; nothing recorded</translation>
    </message>
    <message>
        <source>未能记录: %1</source>
        <translation>Not recorded: %1</translation>
    </message>
    <message>
        <source>已记录模块 %1</source>
        <translation>Recorded module %1</translation>
    </message>
    <message>
        <source>保存证书</source>
        <translation>Save certificate</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>未能写入证书: %1</source>
        <translation>Could not write the certificate: %1</translation>
    </message>
    <message>
        <source>证书已保存到 %1</source>
        <translation>Certificate saved to %1</translation>
    </message>
    <message>
        <source>结果代码</source>
        <translation>Outcome code</translation>
    </message>
    <message>
        <source>仅记录（未应用任何值）</source>
        <translation>recorded only (nothing applied)</translation>
    </message>
</context>
<context>
    <name>kt26::tools::WatchWindow</name>
    <message>
        <source>选择要读取的值和间隔，然后按“开始”。</source>
        <translation>Choose the values and the interval, then press Start.</translation>
    </message>
    <message>
        <source>连续读取 - %1</source>
        <translation>Watch - %1</translation>
    </message>
    <message>
        <source>读取的值</source>
        <translation>Values read</translation>
    </message>
    <message>
        <source>间隔（秒）:</source>
        <translation>Interval (s):</translation>
    </message>
    <message>
        <source>显示:</source>
        <translation>Show:</translation>
    </message>
    <message>
        <source>最近 1 分钟</source>
        <translation>Last 1 minute</translation>
    </message>
    <message>
        <source>最近 10 分钟</source>
        <translation>Last 10 minutes</translation>
    </message>
    <message>
        <source>最近 60 分钟</source>
        <translation>Last 60 minutes</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>冻结趋势图；读取、表格和记录照常进行</source>
        <translation>Freezes the trend; reading, the table and the log go on</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop log</translation>
    </message>
    <message>
        <source>记录到文件…</source>
        <translation>Log to file…</translation>
    </message>
    <message>
        <source>每个读数一行 CSV，逐行写入</source>
        <translation>One CSV line per reading, written line by line</translation>
    </message>
    <message>
        <source>导出图像…</source>
        <translation>Export image…</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>最新读数</source>
        <translation>Latest reading</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>最短 %1 秒（%2 bit/s 下读取 %3 个值）</source>
        <translation>At least %1 s (%3 values at %2 bit/s)</translation>
    </message>
    <message>
        <source>无法打开 %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>正在读取 %1，每 %2 秒一次</source>
        <translation>Reading on %1 every %2 s</translation>
    </message>
    <message>
        <source>开始: %1 个值，每 %2 秒</source>
        <translation>Started: %1 values every %2 s</translation>
    </message>
    <message>
        <source>传感器故障</source>
        <translation>sensor fault</translation>
    </message>
    <message>
        <source>超出量程</source>
        <translation>over range</translation>
    </message>
    <message>
        <source>未知代码</source>
        <translation>unknown code</translation>
    </message>
    <message>
        <source>开路</source>
        <translation>open circuit</translation>
    </message>
    <message>
        <source>短路</source>
        <translation>short circuit</translation>
    </message>
    <message>
        <source>已停止: %1 轮</source>
        <translation>Stopped after %1 rounds</translation>
    </message>
    <message>
        <source>停止: %1 轮</source>
        <translation>Stopped after %1 rounds</translation>
    </message>
    <message>
        <source>读取已停止（%1 轮后）: %2</source>
        <translation>Reading stopped (after %1 rounds): %2</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>记录到 %1</source>
        <translation>Logging to %1</translation>
    </message>
    <message>
        <source>记录已中止，无法写入 %1: %2</source>
        <translation>Log stopped: cannot write %1: %2</translation>
    </message>
    <message>
        <source>记录已关闭: %1，%2 行</source>
        <translation>Log closed: %1, %2 lines</translation>
    </message>
    <message>
        <source>导出图像</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>PNG 图像 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>图像编码失败</source>
        <translation>the image could not be encoded</translation>
    </message>
    <message>
        <source>无法保存图像到 %1: %2</source>
        <translation>Cannot save the image to %1: %2</translation>
    </message>
    <message>
        <source>趋势图已保存到 %1</source>
        <translation>Trend saved to %1</translation>
    </message>
</context>
</TS>
