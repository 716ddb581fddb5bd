<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CSignWindow</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>CInkvaleMainWindow</name>
    <message>
        <source>Clean Image</source>
        <translation>清空签字图像</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Get Sign Image</source>
        <translation>获取签字图像</translation>
    </message>
    <message>
        <source>Get Sign Image ok</source>
        <translation>获取签字图像成功</translation>
    </message>
    <message>
        <source>Get details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Get status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>GetHIDDetails failed(%1)</source>
        <translation>获取触控详情失败（%1）</translation>
    </message>
    <message>
        <source>GetScreenDetails failed(%1)</source>
        <translation>获取屏幕详情失败（%1）</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Init</source>
        <translation>初始化</translation>
    </message>
    <message>
        <source>Init error:%1</source>
        <translation>初始化失败：%1</translation>
    </message>
    <message>
        <source>Init ok</source>
        <translation>初始化成功</translation>
    </message>
    <message>
        <source>Inkvale</source>
        <translation>通用签字演示程序</translation>
    </message>
    <message>
        <source>No device or device uninited(%1)</source>
        <translation>未找到设备或者设备未初始化（%1）</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>释放</translation>
    </message>
    <message>
        <source>Released</source>
        <translation>已释放</translation>
    </message>
    <message>
        <source>Sign</source>
        <translation>签字</translation>
    </message>
    <message>
        <source>Sign Stopped</source>
        <translation>签字已停止</translation>
    </message>
    <message>
        <source>Sign image is null</source>
        <translation>签字图像为空</translation>
    </message>
    <message>
        <source>Start Sign</source>
        <translation>开始签字</translation>
    </message>
    <message>
        <source>Start Sign failed(%1)</source>
        <translation>启动签字失败（%1）</translation>
    </message>
    <message>
        <source>Start Sign ok</source>
        <translation>启动签字成功</translation>
    </message>
    <message>
        <source>Stop Sign</source>
        <translation>结束签字</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽</translation>
    </message>
    <message>
        <source>color:</source>
        <translation>颜色：</translation>
    </message>
    <message>
        <source>device info:</source>
        <translation>设备信息：</translation>
    </message>
    <message>
        <source>pen width:</source>
        <translation>笔粗：</translation>
    </message>
    <message>
        <source>pos:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>status: %1</source>
        <translation>状态：%1</translation>
    </message>
</context>
</TS>
