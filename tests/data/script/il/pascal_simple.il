<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <assignstmt pos="2:3">
      <dsgn pos="2:3">
        <node text="x" pos="2:4"/>
      </dsgn>
      <expr pos="2:8" pos1="2:71">
        <op text="unminus" pos="2:9"/>
        <dsgn pos="2:9">
          <node text="a" pos="2:10"/>
        </dsgn>
        <op text="+" pos="2:12"/>
        <dsgn pos="2:13">
          <node text="b" pos="2:14"/>
        </dsgn>
        <op text="*" pos="2:16"/>
        <op text="(" pos="2:18"/>
        <expr pos="2:18" pos1="2:25">
          <dsgn pos="2:18">
            <node text="c" pos="2:19"/>
          </dsgn>
          <op text="-" pos="2:21"/>
          <number text="$1F" pos="2:25"/>
        </expr>
        <op text=")" pos="2:26"/>
        <op text="div" pos="2:30"/>
        <number text="2" pos="2:32"/>
        <op text="mod" pos="2:36"/>
        <number text="3" pos="2:38"/>
        <op text="shl" pos="2:42"/>
        <number text="1" pos="2:44"/>
        <op text="shr" pos="2:48"/>
        <number text="1" pos="2:50"/>
        <op text="and" pos="2:54"/>
        <op text="not" pos="2:58"/>
        <dsgn pos="2:59">
          <node text="d" pos="2:60"/>
        </dsgn>
        <op text="or" pos="2:63"/>
        <dsgn pos="2:64">
          <node text="e" pos="2:65"/>
        </dsgn>
        <op text="xor" pos="2:69"/>
        <dsgn pos="2:70">
          <node text="f" pos="2:71"/>
        </dsgn>
      </expr>
    </assignstmt>
    <assignstmt pos="3:3">
      <dsgn pos="3:3">
        <node text="y" pos="3:4"/>
      </dsgn>
      <expr pos="3:8" pos1="3:112">
        <op text="(" pos="3:9"/>
        <expr pos="3:9" pos1="3:15">
          <dsgn pos="3:9">
            <node text="a" pos="3:10"/>
          </dsgn>
          <op text="&#62;=" pos="3:13"/>
          <number text="1" pos="3:15"/>
        </expr>
        <op text=")" pos="3:16"/>
        <op text="and" pos="3:20"/>
        <op text="(" pos="3:22"/>
        <expr pos="3:22" pos1="3:28">
          <dsgn pos="3:22">
            <node text="a" pos="3:23"/>
          </dsgn>
          <op text="&#60;=" pos="3:26"/>
          <number text="2" pos="3:28"/>
        </expr>
        <op text=")" pos="3:29"/>
        <op text="or" pos="3:32"/>
        <op text="(" pos="3:34"/>
        <expr pos="3:34" pos1="3:40">
          <dsgn pos="3:34">
            <node text="a" pos="3:35"/>
          </dsgn>
          <op text="&#60;&#62;" pos="3:38"/>
          <number text="3" pos="3:40"/>
        </expr>
        <op text=")" pos="3:41"/>
        <op text="or" pos="3:44"/>
        <op text="(" pos="3:46"/>
        <expr pos="3:46" pos1="3:51">
          <dsgn pos="3:46">
            <node text="a" pos="3:47"/>
          </dsgn>
          <op text="=" pos="3:49"/>
          <number text="4" pos="3:51"/>
        </expr>
        <op text=")" pos="3:52"/>
        <op text="or" pos="3:55"/>
        <op text="(" pos="3:57"/>
        <expr pos="3:57" pos1="3:62">
          <dsgn pos="3:57">
            <node text="a" pos="3:58"/>
          </dsgn>
          <op text="&#62;" pos="3:60"/>
          <number text="5" pos="3:62"/>
        </expr>
        <op text=")" pos="3:63"/>
        <op text="or" pos="3:66"/>
        <op text="(" pos="3:68"/>
        <expr pos="3:68" pos1="3:73">
          <dsgn pos="3:68">
            <node text="a" pos="3:69"/>
          </dsgn>
          <op text="&#60;" pos="3:71"/>
          <number text="6" pos="3:73"/>
        </expr>
        <op text=")" pos="3:74"/>
        <op text="or" pos="3:77"/>
        <op text="(" pos="3:79"/>
        <expr pos="3:79" pos1="3:93">
          <dsgn pos="3:79">
            <node text="a" pos="3:80"/>
          </dsgn>
          <op text="in" pos="3:83"/>
          <set pos="3:85">
            <expr pos="3:85" pos1="3:86">
              <number text="1" pos="3:86"/>
            </expr>
            <expr pos="3:88" pos1="3:89">
              <number text="3" pos="3:89"/>
            </expr>
            <range text="." pos="3:90"/>
            <expr pos="3:91" pos1="3:92">
              <number text="5" pos="3:92"/>
            </expr>
          </set>
        </expr>
        <op text=")" pos="3:94"/>
        <op text="or" pos="3:97"/>
        <op text="(" pos="3:99"/>
        <expr pos="3:99" pos1="3:111">
          <dsgn pos="3:99">
            <node text="o" pos="3:100"/>
          </dsgn>
          <op text="is" pos="3:103"/>
          <dsgn pos="3:104">
            <node text="TObject" pos="3:111"/>
          </dsgn>
        </expr>
        <op text=")" pos="3:112"/>
      </expr>
    </assignstmt>
    <assignstmt pos="4:3">
      <dsgn pos="4:3">
        <node text="Obj" pos="4:6"/>
        <node text="Items" pos="4:12"/>
        <node text="[" pos="4:13"/>
        <expr pos="4:13" pos1="4:14">
          <dsgn pos="4:13">
            <node text="i" pos="4:14"/>
          </dsgn>
        </expr>
        <expr pos="4:16" pos1="4:17">
          <number text="2" pos="4:17"/>
        </expr>
        <node text="Name" pos="4:23"/>
      </dsgn>
      <expr pos="4:27" pos1="4:30">
        <string text="'n'" pos="4:30"/>
      </expr>
    </assignstmt>
    <callstmt pos="5:3">
      <dsgn pos="5:3">
        <addr text="@" pos="5:4"/>
        <node text="Proc" pos="5:8"/>
      </dsgn>
    </callstmt>
    <callstmt pos="6:3">
      <dsgn pos="6:3">
        <node text="Show" pos="6:7"/>
        <expr pos="6:8" pos1="6:9">
          <dsgn pos="6:8">
            <node text="x" pos="6:9"/>
          </dsgn>
        </expr>
        <expr pos="6:11" pos1="6:17">
          <string text="'text'" pos="6:17"/>
        </expr>
      </dsgn>
    </callstmt>
    <assignstmt pos="7:3">
      <dsgn pos="7:3">
        <node text="z" pos="7:4"/>
      </dsgn>
      <expr pos="7:8" pos1="7:32">
        <dsgn pos="7:23">
          <node text="Get" pos="7:23"/>
          <expr pos="7:23">
            <string text="'Sales.&#34;Amount&#34;'" pos="7:23"/>
          </expr>
        </dsgn>
        <op text="+" pos="7:26"/>
        <number text="1.5e3" pos="7:32"/>
      </expr>
    </assignstmt>
    <break pos="8:3"/>
    <continue pos="8:10"/>
    <exit pos="8:20"/>
  </compoundstmt>
  <types/>
</program>
