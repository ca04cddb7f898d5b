<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <source>%2 正被其他程序使用，请先关闭那个程序</source>
        <translation>%2 is in use by another program; close that program first</translation>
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
        <source>串口库没有说明原因，请检查设备和连接线</source>
        <translation>The serial library gave no reason; check the device and the cable</translation>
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
</TS>
