<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <ifstmt pos="2:3">
      <expr pos="2:7" pos1="2:8">
        <dsgn pos="2:7">
          <node text="a" pos="2:8"/>
        </dsgn>
      </expr>
      <thenstmt pos="2:10">
        <assignstmt pos="2:10">
          <dsgn pos="2:10">
            <node text="b" pos="2:11"/>
          </dsgn>
          <expr pos="2:14" pos1="2:15">
            <number text="1" pos="2:15"/>
          </expr>
        </assignstmt>
      </thenstmt>
      <elsestmt pos="2:22">
        <compoundstmt pos="2:22">
          <assignstmt pos="2:24">
            <dsgn pos="2:24">
              <node text="b" pos="2:25"/>
            </dsgn>
            <expr pos="2:28" pos1="2:29">
              <number text="2" pos="2:29"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </elsestmt>
    </ifstmt>
    <casestmt pos="3:3">
      <expr pos="3:11" pos1="3:12">
        <dsgn pos="3:11">
          <node text="x" pos="3:12"/>
        </dsgn>
      </expr>
      <caseselector pos="4:5">
        <set pos="4:10">
          <expr pos="4:10" pos1="4:11">
            <number text="1" pos="4:11"/>
          </expr>
          <expr pos="4:13" pos1="4:14">
            <number text="2" pos="4:14"/>
          </expr>
        </set>
        <assignstmt pos="4:16">
          <dsgn pos="4:16">
            <node text="y" pos="4:17"/>
          </dsgn>
          <expr pos="4:20" pos1="4:21">
            <number text="1" pos="4:21"/>
          </expr>
        </assignstmt>
      </caseselector>
      <caseselector pos="5:5">
        <set pos="5:10">
          <expr pos="5:10" pos1="5:11">
            <number text="3" pos="5:11"/>
          </expr>
        </set>
        <compoundstmt pos="5:13">
          <assignstmt pos="5:15">
            <dsgn pos="5:15">
              <node text="y" pos="5:16"/>
            </dsgn>
            <expr pos="5:19" pos1="5:20">
              <number text="2" pos="5:20"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </caseselector>
      <assignstmt pos="6:14">
        <dsgn pos="6:14">
          <node text="y" pos="6:15"/>
        </dsgn>
        <expr pos="6:18" pos1="6:19">
          <number text="3" pos="6:19"/>
        </expr>
      </assignstmt>
    </casestmt>
    <repeatstmt pos="8:3">
      <assignstmt pos="8:6">
        <dsgn pos="8:6">
          <node text="i" pos="8:7"/>
        </dsgn>
        <expr pos="8:10" pos1="8:15">
          <dsgn pos="8:10">
            <node text="i" pos="8:11"/>
          </dsgn>
          <op text="+" pos="8:13"/>
          <number text="1" pos="8:15"/>
        </expr>
      </assignstmt>
      <expr pos="8:24" pos1="8:30">
        <dsgn pos="8:24">
          <node text="i" pos="8:25"/>
        </dsgn>
        <op text="&#60;" pos="8:27"/>
        <number text="10" pos="8:30"/>
      </expr>
      <inverse text="" pos="8:30"/>
    </repeatstmt>
    <whilestmt pos="9:3">
      <expr pos="9:10" pos1="9:15">
        <dsgn pos="9:10">
          <node text="i" pos="9:11"/>
        </dsgn>
        <op text="&#62;" pos="9:13"/>
        <number text="0" pos="9:15"/>
      </expr>
      <callstmt pos="9:17">
        <dsgn pos="9:17">
          <node text="i" pos="9:18"/>
        </dsgn>
        <modificator text="-" pos="9:20"/>
      </callstmt>
    </whilestmt>
    <cppforstmt pos="10:3">
      <compoundstmt pos="10:8">
        <assignstmt pos="10:8">
          <dsgn pos="10:8">
            <node text="i" pos="10:9"/>
          </dsgn>
          <expr pos="10:12" pos1="10:13">
            <number text="0" pos="10:13"/>
          </expr>
        </assignstmt>
        <var pos="10:15">
          <type text="int" pos="10:18"/>
          <ident text="k" pos="10:20"/>
          <init pos="10:21">
            <expr pos="10:23" pos1="10:24">
              <number text="1" pos="10:24"/>
            </expr>
          </init>
        </var>
      </compoundstmt>
      <expr pos="10:26" pos1="10:32">
        <dsgn pos="10:26">
          <node text="i" pos="10:27"/>
        </dsgn>
        <op text="&#60;" pos="10:29"/>
        <number text="10" pos="10:32"/>
      </expr>
      <compoundstmt pos="10:34">
        <callstmt pos="10:34">
          <dsgn pos="10:34">
            <node text="i" pos="10:35"/>
          </dsgn>
          <modificator text="+" pos="10:37"/>
        </callstmt>
        <callstmt pos="10:39">
          <dsgn pos="10:39">
            <node text="k" pos="10:40"/>
          </dsgn>
          <modificator text="+" pos="10:42"/>
        </callstmt>
      </compoundstmt>
      <assignstmt pos="10:44">
        <dsgn pos="10:44">
          <node text="s" pos="10:45"/>
        </dsgn>
        <expr pos="10:48" pos1="10:53">
          <dsgn pos="10:48">
            <node text="s" pos="10:49"/>
          </dsgn>
          <op text="+" pos="10:51"/>
          <dsgn pos="10:52">
            <node text="i" pos="10:53"/>
          </dsgn>
        </expr>
      </assignstmt>
    </cppforstmt>
    <cppforstmt pos="11:3">
      <compoundstmt pos="11:8">
        <empty pos="11:8"/>
      </compoundstmt>
      <expr pos="11:10" pos1="11:15">
        <dsgn pos="11:10">
          <node text="i" pos="11:11"/>
        </dsgn>
        <op text="&#60;" pos="11:13"/>
        <number text="1" pos="11:15"/>
      </expr>
      <compoundstmt pos="11:16">
        <empty pos="11:16"/>
      </compoundstmt>
      <empty pos="11:18"/>
    </cppforstmt>
    <trystmt pos="12:3">
      <compoundstmt pos="12:7">
        <assignstmt pos="12:9">
          <dsgn pos="12:9">
            <node text="x" pos="12:10"/>
          </dsgn>
          <expr pos="12:13" pos1="12:14">
            <number text="1" pos="12:14"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <finallystmt pos="12:26">
        <compoundstmt pos="12:26">
          <assignstmt pos="12:28">
            <dsgn pos="12:28">
              <node text="x" pos="12:29"/>
            </dsgn>
            <expr pos="12:32" pos1="12:33">
              <number text="2" pos="12:33"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </finallystmt>
    </trystmt>
    <trystmt pos="13:3">
      <compoundstmt pos="13:7">
        <assignstmt pos="13:9">
          <dsgn pos="13:9">
            <node text="x" pos="13:10"/>
          </dsgn>
          <expr pos="13:13" pos1="13:14">
            <number text="1" pos="13:14"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <exceptstmt pos="13:25">
        <compoundstmt pos="13:25">
          <assignstmt pos="13:27">
            <dsgn pos="13:27">
              <node text="x" pos="13:28"/>
            </dsgn>
            <expr pos="13:31" pos1="13:32">
              <number text="3" pos="13:32"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </exceptstmt>
    </trystmt>
  </compoundstmt>
  <types>
    <int type="integer"/>
    <long type="integer"/>
    <void type="integer"/>
    <bool type="boolean"/>
    <float type="extended"/>
  </types>
</program>
