<?xml version="1.0"?>
<program>
  <const pos="1:9">
    <ident text="Max" pos="1:12"/>
    <expr pos="1:13" pos1="1:15">
      <number text="10" pos="1:15"/>
    </expr>
  </const>
  <var pos="2:1">
    <type text="int" pos="2:4"/>
    <ident text="i" pos="2:6"/>
    <ident text="j" pos="2:9"/>
    <init pos="2:10">
      <expr pos="2:12" pos1="2:13">
        <number text="2" pos="2:13"/>
      </expr>
    </init>
    <ident text="a" pos="2:16"/>
    <array pos="2:16">
      <dim pos="2:17">
        <expr pos="2:17" pos1="2:18">
          <number text="3" pos="2:18"/>
        </expr>
      </dim>
      <dim pos="2:20">
        <expr pos="2:20" pos1="2:23">
          <dsgn pos="2:20">
            <node text="Max" pos="2:23"/>
          </dsgn>
        </expr>
      </dim>
    </array>
  </var>
  <var pos="3:1">
    <type text="string" pos="3:7"/>
    <ident text="s" pos="3:9"/>
    <init pos="3:10">
      <expr pos="3:12" pos1="3:23">
        <string text="'atb\c'" pos="3:23"/>
      </expr>
    </init>
  </var>
  <function pos="4:1">
    <type text="int" pos="4:4"/>
    <name text="Twice" pos="4:10"/>
    <parameters pos="4:10">
      <var pos="4:11">
        <type text="int" pos="4:14"/>
        <ident text="x" pos="4:16"/>
      </var>
      <var pos="4:18">
        <type text="float" pos="4:23"/>
        <varparam text="&" pos="4:25"/>
        <ident text="y" pos="4:26"/>
      </var>
      <var pos="4:28">
        <type text="bool" pos="4:32"/>
        <ident text="z" pos="4:34"/>
        <init pos="4:35">
          <expr pos="4:37" pos1="4:41">
            <dsgn pos="4:37">
              <node text="true" pos="4:41"/>
            </dsgn>
          </expr>
        </init>
      </var>
    </parameters>
    <compoundstmt pos="5:1">
      <return pos="6:3">
        <expr pos="6:10" pos1="6:15">
          <dsgn pos="6:10">
            <node text="x" pos="6:11"/>
          </dsgn>
          <op text="*" pos="6:13"/>
          <number text="2" pos="6:15"/>
        </expr>
      </return>
    </compoundstmt>
  </function>
  <function pos="8:1">
    <type text="void" pos="8:5"/>
    <name text="Nothing" pos="8:13"/>
    <parameters pos="8:13"/>
    <compoundstmt pos="9:1"/>
  </function>
  <compoundstmt pos="11:1"/>
  <types>
    <int type="integer"/>
    <long type="integer"/>
    <void type="integer"/>
    <bool type="boolean"/>
    <float type="extended"/>
  </types>
</program>
