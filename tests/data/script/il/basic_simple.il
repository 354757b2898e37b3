<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <assignstmt pos="1:1">
      <dsgn pos="1:1">
        <node text="x" pos="1:2"/>
      </dsgn>
      <expr pos="1:5" pos1="1:55">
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
        <op text="div" pos="1:26"/>
        <number text="2" pos="1:28"/>
        <op text="mod" pos="1:32"/>
        <number text="3" pos="1:34"/>
        <op text="and" pos="1:38"/>
        <op text="not" pos="1:42"/>
        <dsgn pos="1:43">
          <node text="d" pos="1:44"/>
        </dsgn>
        <op text="or" pos="1:47"/>
        <dsgn pos="1:48">
          <node text="e" pos="1:49"/>
        </dsgn>
        <op text="xor" pos="1:53"/>
        <dsgn pos="1:54">
          <node text="f" pos="1:55"/>
        </dsgn>
      </expr>
    </assignstmt>
    <assignstmt pos="2:1">
      <dsgn pos="2:1">
        <node text="s" pos="2:2"/>
      </dsgn>
      <expr pos="2:5" pos1="2:12">
        <dsgn pos="2:5">
          <node text="s" pos="2:6"/>
        </dsgn>
        <op text="strcat" pos="2:8"/>
        <string text="'x'" pos="2:12"/>
      </expr>
    </assignstmt>
    <assignstmt pos="2:15">
      <dsgn pos="2:15">
        <node text="t" pos="2:16"/>
      </dsgn>
      <expr pos="2:19" pos1="2:20">
        <number text="1" pos="2:20"/>
      </expr>
    </assignstmt>
    <assignstmt pos="3:1">
      <dsgn pos="3:1">
        <node text="y" pos="3:2"/>
      </dsgn>
      <expr pos="3:5" pos1="3:70">
        <op text="(" pos="3:6"/>
        <expr pos="3:6" pos1="3:12">
          <dsgn pos="3:6">
            <node text="a" pos="3:7"/>
          </dsgn>
          <op text="&#62;=" pos="3:10"/>
          <number text="1" pos="3:12"/>
        </expr>
        <op text=")" pos="3:13"/>
        <op text="or" pos="3:16"/>
        <op text="(" pos="3:18"/>
        <expr pos="3:18" pos1="3:24">
          <dsgn pos="3:18">
            <node text="a" pos="3:19"/>
          </dsgn>
          <op text="&#60;=" pos="3:22"/>
          <number text="2" pos="3:24"/>
        </expr>
        <op text=")" pos="3:25"/>
        <op text="or" pos="3:28"/>
        <op text="(" pos="3:30"/>
        <expr pos="3:30" pos1="3:36">
          <dsgn pos="3:30">
            <node text="a" pos="3:31"/>
          </dsgn>
          <op text="&#60;&#62;" pos="3:34"/>
          <number text="3" pos="3:36"/>
        </expr>
        <op text=")" pos="3:37"/>
        <op text="or" pos="3:40"/>
        <op text="(" pos="3:42"/>
        <expr pos="3:42" pos1="3:47">
          <dsgn pos="3:42">
            <node text="a" pos="3:43"/>
          </dsgn>
          <op text="=" pos="3:45"/>
          <number text="4" pos="3:47"/>
        </expr>
        <op text=")" pos="3:48"/>
        <op text="or" pos="3:51"/>
        <op text="(" pos="3:53"/>
        <expr pos="3:53" pos1="3:58">
          <dsgn pos="3:53">
            <node text="a" pos="3:54"/>
          </dsgn>
          <op text="&#62;" pos="3:56"/>
          <number text="5" pos="3:58"/>
        </expr>
        <op text=")" pos="3:59"/>
        <op text="or" pos="3:62"/>
        <op text="(" pos="3:64"/>
        <expr pos="3:64" pos1="3:69">
          <dsgn pos="3:64">
            <node text="a" pos="3:65"/>
          </dsgn>
          <op text="&#60;" pos="3:67"/>
          <number text="6" pos="3:69"/>
        </expr>
        <op text=")" pos="3:70"/>
      </expr>
    </assignstmt>
    <assignstmt pos="4:1">
      <assignstmt pos="4:5">
        <dsgn pos="4:5">
          <node text="o" pos="4:6"/>
        </dsgn>
        <expr pos="4:9" pos1="4:18">
          <new pos="4:9">
            <dsgn pos="4:13">
              <node text="TList" pos="4:18"/>
            </dsgn>
          </new>
        </expr>
      </assignstmt>
    </assignstmt>
    <assignstmt pos="5:1">
      <dsgn pos="5:1">
        <node text="Obj" pos="5:4"/>
        <node text="Items" pos="5:10"/>
        <node text="[" pos="5:11"/>
        <expr pos="5:11" pos1="5:12">
          <dsgn pos="5:11">
            <node text="i" pos="5:12"/>
          </dsgn>
        </expr>
        <node text="Name" pos="5:18"/>
      </dsgn>
      <expr pos="5:21" pos1="5:24">
        <string text="'n'" pos="5:24"/>
      </expr>
    </assignstmt>
    <callstmt pos="6:1">
      <dsgn pos="6:1">
        <node text="Show" pos="6:5"/>
        <expr pos="6:6" pos1="6:7">
          <dsgn pos="6:6">
            <node text="x" pos="6:7"/>
          </dsgn>
        </expr>
        <expr pos="7:3" pos1="7:9">
          <string text="'text'" pos="7:9"/>
        </expr>
      </dsgn>
    </callstmt>
    <assignstmt pos="8:1">
      <dsgn pos="8:1">
        <node text="z" pos="8:2"/>
      </dsgn>
      <expr pos="8:5" pos1="8:21">
        <dsgn pos="8:20">
          <node text="Get" pos="8:20"/>
          <expr pos="8:20">
            <string text="'Sales.&#34;Amount&#34;'" pos="8:20"/>
          </expr>
        </dsgn>
      </expr>
    </assignstmt>
    <assignstmt pos="10:1">
      <dsgn pos="10:1">
        <node text="remainder" pos="10:10"/>
      </dsgn>
      <expr pos="10:13" pos1="10:30">
        <dsgn pos="10:13">
          <addr text="AddressOf" pos="10:22"/>
          <node text="Handler" pos="10:30"/>
        </dsgn>
      </expr>
    </assignstmt>
    <delete pos="11:1">
      <dsgn pos="11:8">
        <node text="o" pos="11:9"/>
      </dsgn>
    </delete>
  </compoundstmt>
  <types>
    <decimal type="extended"/>
  </types>
</program>
