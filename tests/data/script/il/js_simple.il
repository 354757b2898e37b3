<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <assignstmt pos="1:1">
      <dsgn pos="1:1">
        <node text="x" pos="1:2"/>
      </dsgn>
      <expr pos="1:5" pos1="1:28">
        <op text="unminus" pos="1:6"/>
        <dsgn pos="1:6">
          <node text="a" pos="1:7"/>
        </dsgn>
        <op text="+" pos="1:9"/>
        <dsgn pos="1:10">
          <node text="b" pos="1:11"/>
        </dsgn>
        <op text="*" pos="1:13"/>
        <op text="(" pos="1:15"/>
        <expr pos="1:15" pos1="1:23">
          <dsgn pos="1:15">
            <node text="c" pos="1:16"/>
          </dsgn>
          <op text="-" pos="1:18"/>
          <number text="$1F" pos="1:23"/>
        </expr>
        <op text=")" pos="1:24"/>
        <op text="mod" pos="1:26"/>
        <number text="2" pos="1:28"/>
      </expr>
    </assignstmt>
    <assignstmt pos="2:1">
      <dsgn pos="2:1">
        <node text="y" pos="2:2"/>
      </dsgn>
      <expr pos="2:5" pos1="2:21">
        <dsgn pos="2:5">
          <node text="a" pos="2:6"/>
        </dsgn>
        <op text="and" pos="2:9"/>
        <dsgn pos="2:10">
          <node text="b" pos="2:11"/>
        </dsgn>
        <op text="or" pos="2:14"/>
        <op text="not" pos="2:16"/>
        <dsgn pos="2:16">
          <node text="c" pos="2:17"/>
        </dsgn>
        <op text="xor" pos="2:19"/>
        <dsgn pos="2:20">
          <node text="d" pos="2:21"/>
        </dsgn>
      </expr>
    </assignstmt>
    <assignstmt pos="3:1">
      <dsgn pos="3:1">
        <node text="x" pos="3:2"/>
      </dsgn>
      <modificator text="+" pos="3:4"/>
      <expr pos="3:6" pos1="3:7">
        <number text="1" pos="3:7"/>
      </expr>
    </assignstmt>
    <callstmt pos="3:9">
      <dsgn pos="3:9">
        <node text="i" pos="3:10"/>
      </dsgn>
      <modificator text="+" pos="3:12"/>
    </callstmt>
    <callstmt pos="3:14">
      <dsgn pos="3:14">
        <node text="j" pos="3:15"/>
      </dsgn>
      <modificator text="-" pos="3:17"/>
    </callstmt>
    <assignstmt pos="4:1">
      <dsgn pos="4:1">
        <node text="Obj" pos="4:4"/>
        <node text="Items" pos="4:10"/>
        <node text="[" pos="4:11"/>
        <expr pos="4:11" pos1="4:12">
          <dsgn pos="4:11">
            <node text="i" pos="4:12"/>
          </dsgn>
        </expr>
        <node text="Name" pos="4:18"/>
      </dsgn>
      <expr pos="4:21" pos1="4:24">
        <string text="'n'" pos="4:24"/>
      </expr>
    </assignstmt>
    <assignstmt pos="5:1">
      <dsgn pos="5:1">
        <node text="p" pos="5:2"/>
      </dsgn>
      <expr pos="5:5" pos1="5:14">
        <new pos="5:5">
          <dsgn pos="5:9">
            <node text="TList" pos="5:14"/>
          </dsgn>
        </new>
      </expr>
    </assignstmt>
    <delete pos="5:16">
      <dsgn pos="5:23">
        <node text="p" pos="5:24"/>
      </dsgn>
    </delete>
    <assignstmt pos="6:1">
      <dsgn pos="6:1">
        <node text="z" pos="6:2"/>
      </dsgn>
      <expr pos="6:5" pos1="6:21">
        <dsgn pos="6:20">
          <node text="Get" pos="6:20"/>
          <expr pos="6:20">
            <string text="'Sales.&#34;Amount&#34;'" pos="6:20"/>
          </expr>
        </dsgn>
      </expr>
    </assignstmt>
    <callstmt pos="7:1">
      <dsgn pos="7:1">
        <node text="Show" pos="7:5"/>
        <expr pos="7:6" pos1="7:7">
          <dsgn pos="7:6">
            <node text="x" pos="7:7"/>
          </dsgn>
        </expr>
        <expr pos="7:9" pos1="7:15">
          <string text="'text'" pos="7:15"/>
        </expr>
      </dsgn>
    </callstmt>
  </compoundstmt>
  <types/>
</program>
