<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <assignstmt pos="2:3">
      <dsgn pos="2:3">
        <node text="x" pos="2:4"/>
      </dsgn>
      <expr pos="2:7" pos1="2:35">
        <op text="unminus" pos="2:8"/>
        <dsgn pos="2:8">
          <node text="a" pos="2:9"/>
        </dsgn>
        <op text="+" pos="2:11"/>
        <dsgn pos="2:12">
          <node text="b" pos="2:13"/>
        </dsgn>
        <op text="*" pos="2:15"/>
        <op text="(" pos="2:17"/>
        <expr pos="2:17" pos1="2:25">
          <dsgn pos="2:17">
            <node text="c" pos="2:18"/>
          </dsgn>
          <op text="-" pos="2:20"/>
          <number text="$1F" pos="2:25"/>
        </expr>
        <op text=")" pos="2:26"/>
        <op text="mod" pos="2:28"/>
        <number text="2" pos="2:30"/>
        <op text="and" pos="2:33"/>
        <dsgn pos="2:34">
          <node text="d" pos="2:35"/>
        </dsgn>
      </expr>
    </assignstmt>
    <assignstmt pos="3:3">
      <dsgn pos="3:3">
        <node text="x" pos="3:4"/>
      </dsgn>
      <expr pos="3:7" pos1="3:33">
        <dsgn pos="3:7">
          <node text="a" pos="3:8"/>
        </dsgn>
        <op text="and" pos="3:11"/>
        <dsgn pos="3:12">
          <node text="b" pos="3:13"/>
        </dsgn>
        <op text="or" pos="3:16"/>
        <op text="not" pos="3:18"/>
        <dsgn pos="3:18">
          <node text="c" pos="3:19"/>
        </dsgn>
        <op text="xor" pos="3:21"/>
        <dsgn pos="3:22">
          <node text="d" pos="3:23"/>
        </dsgn>
        <op text="shl" pos="3:26"/>
        <number text="1" pos="3:28"/>
        <op text="shr" pos="3:31"/>
        <number text="2" pos="3:33"/>
      </expr>
    </assignstmt>
    <assignstmt pos="4:3">
      <dsgn pos="4:3">
        <node text="y" pos="4:4"/>
      </dsgn>
      <expr pos="4:7" pos1="4:91">
        <op text="(" pos="4:8"/>
        <expr pos="4:8" pos1="4:14">
          <dsgn pos="4:8">
            <node text="a" pos="4:9"/>
          </dsgn>
          <op text="&#62;=" pos="4:12"/>
          <number text="1" pos="4:14"/>
        </expr>
        <op text=")" pos="4:15"/>
        <op text="or" pos="4:18"/>
        <op text="(" pos="4:20"/>
        <expr pos="4:20" pos1="4:26">
          <dsgn pos="4:20">
            <node text="a" pos="4:21"/>
          </dsgn>
          <op text="&#60;=" pos="4:24"/>
          <number text="2" pos="4:26"/>
        </expr>
        <op text=")" pos="4:27"/>
        <op text="or" pos="4:30"/>
        <op text="(" pos="4:32"/>
        <expr pos="4:32" pos1="4:38">
          <dsgn pos="4:32">
            <node text="a" pos="4:33"/>
          </dsgn>
          <op text="&#60;&#62;" pos="4:36"/>
          <number text="3" pos="4:38"/>
        </expr>
        <op text=")" pos="4:39"/>
        <op text="or" pos="4:42"/>
        <op text="(" pos="4:44"/>
        <expr pos="4:44" pos1="4:50">
          <dsgn pos="4:44">
            <node text="a" pos="4:45"/>
          </dsgn>
          <op text="=" pos="4:48"/>
          <number text="4" pos="4:50"/>
        </expr>
        <op text=")" pos="4:51"/>
        <op text="or" pos="4:54"/>
        <op text="(" pos="4:56"/>
        <expr pos="4:56" pos1="4:61">
          <dsgn pos="4:56">
            <node text="a" pos="4:57"/>
          </dsgn>
          <op text="&#62;" pos="4:59"/>
          <number text="5" pos="4:61"/>
        </expr>
        <op text=")" pos="4:62"/>
        <op text="or" pos="4:65"/>
        <op text="(" pos="4:67"/>
        <expr pos="4:67" pos1="4:72">
          <dsgn pos="4:67">
            <node text="a" pos="4:68"/>
          </dsgn>
          <op text="&#60;" pos="4:70"/>
          <number text="6" pos="4:72"/>
        </expr>
        <op text=")" pos="4:73"/>
        <op text="or" pos="4:76"/>
        <op text="(" pos="4:78"/>
        <expr pos="4:78" pos1="4:90">
          <dsgn pos="4:78">
            <node text="o" pos="4:79"/>
          </dsgn>
          <op text="is" pos="4:82"/>
          <dsgn pos="4:83">
            <node text="TObject" pos="4:90"/>
          </dsgn>
        </expr>
        <op text=")" pos="4:91"/>
      </expr>
    </assignstmt>
    <assignstmt pos="5:3">
      <dsgn pos="5:3">
        <node text="x" pos="5:4"/>
      </dsgn>
      <modificator text="+" pos="5:6"/>
      <expr pos="5:8" pos1="5:9">
        <number text="1" pos="5:9"/>
      </expr>
    </assignstmt>
    <assignstmt pos="5:11">
      <dsgn pos="5:11">
        <node text="x" pos="5:12"/>
      </dsgn>
      <modificator text="-" pos="5:14"/>
      <expr pos="5:16" pos1="5:17">
        <number text="2" pos="5:17"/>
      </expr>
    </assignstmt>
    <assignstmt pos="5:19">
      <dsgn pos="5:19">
        <node text="x" pos="5:20"/>
      </dsgn>
      <modificator text="*" pos="5:22"/>
      <expr pos="5:24" pos1="5:25">
        <number text="3" pos="5:25"/>
      </expr>
    </assignstmt>
    <assignstmt pos="5:27">
      <dsgn pos="5:27">
        <node text="x" pos="5:28"/>
      </dsgn>
      <modificator text="/" pos="5:30"/>
      <expr pos="5:32" pos1="5:33">
        <number text="4" pos="5:33"/>
      </expr>
    </assignstmt>
    <callstmt pos="6:3">
      <dsgn pos="6:3">
        <node text="i" pos="6:4"/>
      </dsgn>
      <modificator text="+" pos="6:6"/>
    </callstmt>
    <callstmt pos="6:8">
      <dsgn pos="6:8">
        <node text="j" pos="6:9"/>
      </dsgn>
      <modificator text="-" pos="6:11"/>
    </callstmt>
    <assignstmt pos="7:3">
      <dsgn pos="7:3">
        <node text="Obj" pos="7:6"/>
        <node text="Items" pos="7:12"/>
        <node text="[" pos="7:13"/>
        <expr pos="7:13" pos1="7:14">
          <dsgn pos="7:13">
            <node text="i" pos="7:14"/>
          </dsgn>
        </expr>
        <expr pos="7:16" pos1="7:17">
          <number text="2" pos="7:17"/>
        </expr>
        <node text="Name" pos="7:23"/>
      </dsgn>
      <expr pos="7:26" pos1="7:29">
        <string text="'n'" pos="7:29"/>
      </expr>
    </assignstmt>
    <assignstmt pos="8:3">
      <dsgn pos="8:3">
        <node text="p" pos="8:4"/>
      </dsgn>
      <expr pos="8:7" pos1="8:16">
        <new pos="8:7">
          <dsgn pos="8:11">
            <node text="TList" pos="8:16"/>
          </dsgn>
        </new>
      </expr>
    </assignstmt>
    <delete pos="9:3">
      <dsgn pos="9:10">
        <node text="p" pos="9:11"/>
      </dsgn>
    </delete>
    <assignstmt pos="10:3">
      <dsgn pos="10:3">
        <node text="s" pos="10:4"/>
      </dsgn>
      <expr pos="10:7" pos1="10:16">
        <set pos="10:8">
          <expr pos="10:8" pos1="10:9">
            <number text="1" pos="10:9"/>
          </expr>
          <expr pos="10:11" pos1="10:12">
            <number text="3" pos="10:12"/>
          </expr>
          <range text="." pos="10:14"/>
          <expr pos="10:14" pos1="10:15">
            <number text="5" pos="10:15"/>
          </expr>
        </set>
      </expr>
    </assignstmt>
    <assignstmt pos="11:3">
      <dsgn pos="11:3">
        <node text="z" pos="11:4"/>
      </dsgn>
      <expr pos="11:7" pos1="11:23">
        <dsgn pos="11:22">
          <node text="Get" pos="11:22"/>
          <expr pos="11:22">
            <string text="'Sales.&#34;Amount&#34;'" pos="11:22"/>
          </expr>
        </dsgn>
      </expr>
    </assignstmt>
    <callstmt pos="12:3">
      <dsgn pos="12:3">
        <addr text="&" pos="12:4"/>
        <node text="f" pos="12:5"/>
      </dsgn>
    </callstmt>
    <callstmt pos="13:3">
      <dsgn pos="13:3">
        <node text="Show" pos="13:7"/>
        <expr pos="13:8" pos1="13:9">
          <dsgn pos="13:8">
            <node text="x" pos="13:9"/>
          </dsgn>
        </expr>
        <expr pos="13:11" pos1="13:17">
          <string text="'text'" pos="13:17"/>
        </expr>
      </dsgn>
    </callstmt>
    <break pos="14:3"/>
    <continue pos="14:10"/>
    <exit pos="14:20"/>
    <empty pos="15:3"/>
    <return pos="16:3"/>
  </compoundstmt>
  <types>
    <int type="integer"/>
    <long type="integer"/>
    <void type="integer"/>
    <bool type="boolean"/>
    <float type="extended"/>
  </types>
</program>
