<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <ifstmt pos="1:1">
      <expr pos="1:5" pos1="1:6">
        <dsgn pos="1:5">
          <node text="a" pos="1:6"/>
        </dsgn>
      </expr>
      <thenstmt pos="1:8">
        <assignstmt pos="1:8">
          <dsgn pos="1:8">
            <node text="b" pos="1:9"/>
          </dsgn>
          <expr pos="1:12" pos1="1:13">
            <number text="1" pos="1:13"/>
          </expr>
        </assignstmt>
      </thenstmt>
      <elsestmt pos="1:20">
        <compoundstmt pos="1:22">
          <assignstmt pos="1:22">
            <dsgn pos="1:22">
              <node text="b" pos="1:23"/>
            </dsgn>
            <expr pos="1:26" pos1="1:27">
              <number text="2" pos="1:27"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </elsestmt>
    </ifstmt>
    <casestmt pos="2:1">
      <expr pos="2:9" pos1="2:10">
        <dsgn pos="2:9">
          <node text="x" pos="2:10"/>
        </dsgn>
      </expr>
      <caseselector pos="2:14">
        <set pos="2:19">
          <expr pos="2:19" pos1="2:20">
            <number text="1" pos="2:20"/>
          </expr>
        </set>
        <assignstmt pos="2:22">
          <dsgn pos="2:22">
            <node text="y" pos="2:23"/>
          </dsgn>
          <expr pos="2:26" pos1="2:27">
            <number text="1" pos="2:27"/>
          </expr>
        </assignstmt>
      </caseselector>
      <caseselector pos="2:29">
        <set pos="2:34">
          <expr pos="2:34" pos1="2:35">
            <number text="2" pos="2:35"/>
          </expr>
        </set>
        <assignstmt pos="2:37">
          <dsgn pos="2:37">
            <node text="y" pos="2:38"/>
          </dsgn>
          <expr pos="2:41" pos1="2:42">
            <number text="2" pos="2:42"/>
          </expr>
        </assignstmt>
      </caseselector>
      <assignstmt pos="2:53">
        <dsgn pos="2:53">
          <node text="y" pos="2:54"/>
        </dsgn>
        <expr pos="2:57" pos1="2:58">
          <number text="3" pos="2:58"/>
        </expr>
      </assignstmt>
    </casestmt>
    <repeatstmt pos="3:1">
      <callstmt pos="3:4">
        <dsgn pos="3:4">
          <node text="i" pos="3:5"/>
        </dsgn>
        <modificator text="+" pos="3:7"/>
      </callstmt>
      <expr pos="3:16" pos1="3:22">
        <dsgn pos="3:16">
          <node text="i" pos="3:17"/>
        </dsgn>
        <op text="&#60;" pos="3:19"/>
        <number text="10" pos="3:22"/>
      </expr>
      <inverse text="" pos="3:22"/>
    </repeatstmt>
    <whilestmt pos="4:1">
      <expr pos="4:8" pos1="4:13">
        <dsgn pos="4:8">
          <node text="i" pos="4:9"/>
        </dsgn>
        <op text="&#62;" pos="4:11"/>
        <number text="0" pos="4:13"/>
      </expr>
      <compoundstmt pos="4:17">
        <callstmt pos="4:17">
          <dsgn pos="4:17">
            <node text="i" pos="4:18"/>
          </dsgn>
          <modificator text="-" pos="4:20"/>
        </callstmt>
        <break pos="4:22"/>
        <continue pos="4:29"/>
      </compoundstmt>
    </whilestmt>
    <cppforstmt pos="5:1">
      <assignstmt pos="5:6">
        <dsgn pos="5:6">
          <node text="i" pos="5:7"/>
        </dsgn>
        <expr pos="5:10" pos1="5:11">
          <number text="0" pos="5:11"/>
        </expr>
      </assignstmt>
      <expr pos="5:13" pos1="5:19">
        <dsgn pos="5:13">
          <node text="i" pos="5:14"/>
        </dsgn>
        <op text="&#60;" pos="5:16"/>
        <number text="10" pos="5:19"/>
      </expr>
      <callstmt pos="5:21">
        <dsgn pos="5:21">
          <node text="i" pos="5:22"/>
        </dsgn>
        <modificator text="+" pos="5:24"/>
      </callstmt>
      <assignstmt pos="5:26">
        <dsgn pos="5:26">
          <node text="s" pos="5:27"/>
        </dsgn>
        <expr pos="5:30" pos1="5:35">
          <dsgn pos="5:30">
            <node text="s" pos="5:31"/>
          </dsgn>
          <op text="+" pos="5:33"/>
          <dsgn pos="5:34">
            <node text="i" pos="5:35"/>
          </dsgn>
        </expr>
      </assignstmt>
    </cppforstmt>
    <cppforstmt pos="6:1">
      <var pos="6:10">
        <ident text="k" pos="6:11"/>
        <init pos="6:12">
          <expr pos="6:14" pos1="6:15">
            <number text="0" pos="6:15"/>
          </expr>
        </init>
      </var>
      <expr pos="6:17" pos1="6:22">
        <dsgn pos="6:17">
          <node text="k" pos="6:18"/>
        </dsgn>
        <op text="&#60;" pos="6:20"/>
        <number text="2" pos="6:22"/>
      </expr>
      <empty pos="6:24"/>
      <callstmt pos="6:26">
        <dsgn pos="6:26">
          <node text="k" pos="6:27"/>
        </dsgn>
        <modificator text="+" pos="6:29"/>
      </callstmt>
    </cppforstmt>
    <trystmt pos="7:1">
      <compoundstmt pos="7:7">
        <assignstmt pos="7:7">
          <dsgn pos="7:7">
            <node text="x" pos="7:8"/>
          </dsgn>
          <expr pos="7:11" pos1="7:12">
            <number text="1" pos="7:12"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <finallystmt pos="7:24">
        <compoundstmt pos="7:26">
          <assignstmt pos="7:26">
            <dsgn pos="7:26">
              <node text="x" pos="7:27"/>
            </dsgn>
            <expr pos="7:30" pos1="7:31">
              <number text="2" pos="7:31"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </finallystmt>
    </trystmt>
    <trystmt pos="8:1">
      <assignstmt pos="8:5">
        <dsgn pos="8:5">
          <node text="x" pos="8:6"/>
        </dsgn>
        <expr pos="8:9" pos1="8:10">
          <number text="1" pos="8:10"/>
        </expr>
      </assignstmt>
      <exceptstmt pos="8:19">
        <assignstmt pos="8:19">
          <dsgn pos="8:19">
            <node text="x" pos="8:20"/>
          </dsgn>
          <expr pos="8:23" pos1="8:24">
            <number text="3" pos="8:24"/>
          </expr>
        </assignstmt>
      </exceptstmt>
    </trystmt>
    <with pos="9:1">
      <dsgn pos="9:7">
        <node text="Obj" pos="9:10"/>
      </dsgn>
      <assignstmt pos="9:12">
        <dsgn pos="9:12">
          <node text="Name" pos="9:16"/>
        </dsgn>
        <expr pos="9:19" pos1="9:22">
          <string text="'n'" pos="9:22"/>
        </expr>
      </assignstmt>
    </with>
  </compoundstmt>
  <types/>
</program>
