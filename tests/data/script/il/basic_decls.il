<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <var pos="1:5">
      <ident text="i" pos="1:6"/>
    </var>
    <var pos="1:8">
      <ident text="j" pos="1:9"/>
      <type text="Integer" pos="1:20"/>
    </var>
    <var pos="1:22">
      <ident text="a" pos="1:23"/>
      <array pos="1:23">
        <dim pos="1:24">
          <expr pos="1:24" pos1="1:25">
            <number text="3" pos="1:25"/>
          </expr>
        </dim>
        <dim pos="1:27">
          <expr pos="1:27" pos1="1:28">
            <number text="4" pos="1:28"/>
          </expr>
        </dim>
      </array>
    </var>
    <var pos="1:31">
      <ident text="s" pos="1:32"/>
      <type text="String" pos="1:42"/>
      <init pos="1:43">
        <expr pos="1:45" pos1="1:56">
          <string text="'a &#34;q&#34; b'" pos="1:56"/>
        </expr>
      </init>
    </var>
    <var pos="2:5">
      <ident text="d" pos="2:6"/>
      <type text="Decimal" pos="2:17"/>
    </var>
    <procedure pos="3:1">
      <name text="Show" pos="3:9"/>
      <parameters pos="3:9">
        <varparams pos="3:10"/>
        <var pos="3:16">
          <ident text="v" pos="3:17"/>
        </var>
        <var pos="3:25">
          <ident text="t" pos="3:26"/>
          <type text="String" pos="3:36"/>
        </var>
      </parameters>
      <compoundstmt pos="4:3">
        <assignstmt pos="4:3">
          <dsgn pos="4:3">
            <node text="v" pos="4:4"/>
          </dsgn>
          <expr pos="4:7" pos1="4:8">
            <dsgn pos="4:7">
              <node text="t" pos="4:8"/>
            </dsgn>
          </expr>
        </assignstmt>
      </compoundstmt>
      <exit pos="5:5"/>
    </procedure>
    <function pos="6:1">
      <name text="Twice" pos="6:15"/>
      <parameters pos="6:15">
        <var pos="6:16">
          <ident text="x" pos="6:17"/>
          <type text="Integer" pos="6:28"/>
        </var>
      </parameters>
      <type text="Integer" pos="6:40"/>
      <compoundstmt pos="7:3">
        <return pos="7:3">
          <expr pos="7:10" pos1="7:15">
            <dsgn pos="7:10">
              <node text="x" pos="7:11"/>
            </dsgn>
            <op text="*" pos="7:13"/>
            <number text="2" pos="7:15"/>
          </expr>
        </return>
      </compoundstmt>
      <exit pos="8:5"/>
    </function>
  </compoundstmt>
  <types>
    <decimal type="extended"/>
  </types>
</program>
