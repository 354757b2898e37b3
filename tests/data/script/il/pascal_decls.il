<?xml version="1.0"?>
<program>
  <const pos="3:3">
    <ident text="Max" pos="3:6"/>
    <expr pos="3:9" pos1="3:11">
      <number text="10" pos="3:11"/>
    </expr>
  </const>
  <const pos="4:3">
    <ident text="Name" pos="4:7"/>
    <expr pos="4:10" pos1="4:23">
      <string text="'It's&#13;&#10;'" pos="4:23"/>
    </expr>
  </const>
  <var pos="6:3">
    <ident text="i" pos="6:4"/>
    <ident text="j" pos="6:7"/>
    <type text="Integer" pos="6:16"/>
  </var>
  <var pos="7:3">
    <ident text="a" pos="7:4"/>
    <array pos="7:6">
      <dim pos="7:12">
        <expr pos="7:12" pos1="7:13">
          <number text="1" pos="7:13"/>
        </expr>
        <expr pos="7:15" pos1="7:18">
          <dsgn pos="7:15">
            <node text="Max" pos="7:18"/>
          </dsgn>
        </expr>
      </dim>
      <dim pos="7:20">
        <expr pos="7:20" pos1="7:21">
          <number text="0" pos="7:21"/>
        </expr>
        <expr pos="7:23" pos1="7:24">
          <number text="2" pos="7:24"/>
        </expr>
      </dim>
    </array>
    <type text="Double" pos="7:35"/>
  </var>
  <var pos="8:3">
    <ident text="s" pos="8:4"/>
    <type text="String" pos="8:12"/>
    <init pos="8:13">
      <expr pos="8:15" pos1="8:18">
        <string text="'x'" pos="8:18"/>
      </expr>
    </init>
  </var>
  <procedure pos="9:1">
    <name text="Show" pos="9:15"/>
    <parameters pos="9:15">
      <varparams pos="9:16"/>
      <var pos="9:20">
        <ident text="v" pos="9:21"/>
        <type text="Integer" pos="9:30"/>
      </var>
      <var pos="9:38">
        <ident text="t" pos="9:39"/>
        <type text="String" pos="9:47"/>
      </var>
    </parameters>
    <var pos="10:5">
      <ident text="k" pos="10:6"/>
      <type text="Integer" pos="10:15"/>
    </var>
    <compoundstmt pos="11:1">
      <assignstmt pos="12:3">
        <dsgn pos="12:3">
          <node text="k" pos="12:4"/>
        </dsgn>
        <expr pos="12:8" pos1="12:9">
          <dsgn pos="12:8">
            <node text="v" pos="12:9"/>
          </dsgn>
        </expr>
      </assignstmt>
    </compoundstmt>
  </procedure>
  <function pos="14:1">
    <name text="Twice" pos="14:15"/>
    <parameters pos="14:15">
      <var pos="14:16">
        <ident text="x" pos="14:17"/>
        <type text="Integer" pos="14:26"/>
      </var>
    </parameters>
    <type text="Integer" pos="14:36"/>
    <compoundstmt pos="15:1">
      <assignstmt pos="16:3">
        <dsgn pos="16:3">
          <node text="Result" pos="16:9"/>
        </dsgn>
        <expr pos="16:13" pos1="16:18">
          <dsgn pos="16:13">
            <node text="x" pos="16:14"/>
          </dsgn>
          <op text="*" pos="16:16"/>
          <number text="2" pos="16:18"/>
        </expr>
      </assignstmt>
    </compoundstmt>
  </function>
  <compoundstmt pos="18:1"/>
  <types/>
</program>
