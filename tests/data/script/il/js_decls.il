<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <var pos="1:5">
      <ident text="k" pos="1:6"/>
      <init pos="1:7">
        <expr pos="1:9" pos1="1:10">
          <number text="0" pos="1:10"/>
        </expr>
      </init>
    </var>
    <var pos="2:5">
      <ident text="i" pos="2:6"/>
    </var>
    <var pos="2:8">
      <ident text="j" pos="2:9"/>
      <init pos="2:10">
        <expr pos="2:12" pos1="2:13">
          <number text="2" pos="2:13"/>
        </expr>
      </init>
    </var>
    <var pos="2:15">
      <ident text="a" pos="2:16"/>
      <array pos="2:16">
        <dim pos="2:17">
          <expr pos="2:17" pos1="2:18">
            <number text="3" pos="2:18"/>
          </expr>
        </dim>
        <dim pos="2:20">
          <expr pos="2:20" pos1="2:21">
            <number text="4" pos="2:21"/>
          </expr>
        </dim>
      </array>
    </var>
    <function pos="3:1">
      <name text="Twice" pos="3:15"/>
      <parameters pos="3:15">
        <var pos="3:16">
          <ident text="x" pos="3:17"/>
        </var>
        <var pos="3:19">
          <varparam text="&" pos="3:20"/>
          <ident text="y" pos="3:21"/>
        </var>
      </parameters>
      <compoundstmt pos="3:25">
        <return pos="3:25">
          <expr pos="3:32" pos1="3:37">
            <dsgn pos="3:32">
              <node text="x" pos="3:33"/>
            </dsgn>
            <op text="*" pos="3:35"/>
            <number text="2" pos="3:37"/>
          </expr>
        </return>
      </compoundstmt>
    </function>
    <function pos="4:1">
      <name text="Nothing" pos="4:17"/>
      <parameters pos="4:17"/>
      <compoundstmt pos="4:22"/>
    </function>
  </compoundstmt>
  <types/>
</program>
