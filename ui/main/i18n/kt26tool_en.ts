<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>MonitorEdit</name>
    <message>
        <source>撤销</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重做</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剪切</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortAccess</name>
    <message>
        <source>没有访问 %1 的权限。该设备属于 %2 组，请执行 sudo usermod -aG %2 $USER 然后重新登录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问 %1 的权限。你已经在 %2 组里，但这次登录早于加入该组，请注销后重新登录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问 %1 的权限: 只有 root 能打开它 (%4, 属于 %3:%2)，加入哪个组都没有用。请管理员加一条 udev 规则，例如在 /etc/udev/rules.d/99-kt26.rules 中写 KERNEL==&quot;%5&quot;, GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;，再把你加入 dialout 组；或者请管理员帮忙</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问 %1 的权限: 这个虚拟终端属于用户 %3 (%4)。请用同一个用户启动虚拟模块和本软件</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProtocolTexts</name>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开路</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>短路</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入一个整数 (-2147483648 到 2147483647)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入一个数 (-3276.8 到 3276.7)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通迅地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>偏移值设置(-12.8-12.7)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动发送时间间隔（0.1S）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>物理量设置 上限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>物理量设置 下限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模块拒绝请求</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>异常码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>非法功能码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备故障</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置中 [</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 的值 &quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot; 不能用: 只能是 0 到 65535 的十进制数, 或 0x 后跟 1 到 4 位十六进制数字 (例如 0x55AA)。命令没有发送</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtSerialLibrary</name>
    <message>
        <source>虚拟模块</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>KT26 调试软件 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KT26调试软件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>物理量设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时AD值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时AD值（16Bit)协议1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时AD值（16Bit)协议2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>偏移值设置(-12.8-12.7)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时温度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动发送时间间隔（0.1S）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动发送协议</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动发送功能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通迅地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器类型设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上限读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上限设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下限读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下限设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH1读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>32位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位通信参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取前先选择通道和读取输取输入类型，否则显示的值将会不对</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>需要配置的设备的站地址,0为广播地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RTD型可选PT100/PT1000,TC型可选8种类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>可设置为物理量或AD值显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不支持1.5位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>协议1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>协议2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送失败: 串口没有写出整帧 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始检测: COM-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成检测: COM-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, 波特率 = </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收到: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口 %1 没有打开: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 列出时是 %2, 现在是 %6; 请重新打开程序或刷新串口列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%2 (已是另一个设备)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%2 不是串口设备，请检查端口文件夹里 %1 的链接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口 %1 (%2) 不能打开: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口 %1 已断开 (设备被拔出或程序已结束)，串口已关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问 %2 的权限。该设备属于 %3 组，请执行 sudo usermod -aG %3 $USER 然后重新登录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问 %2 的权限。请用 ls -l %2 查看设备所属的组，执行 sudo usermod -aG &lt;组名&gt; $USER 然后重新登录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%2 正被其他程序使用，请先关闭那个程序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有这个设备 %2，请检查连接线或重新插上串口适配器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PC 串口不支持波特率 %4，请选择其他波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%2 不支持所选的波特率 %4、停止位或校验，请换一种设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口库没有说明原因，请检查设备和连接线</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KT26 温度变送模块调试软件 Quorvane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
