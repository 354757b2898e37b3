<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <ifstmt pos="2:3">
      <expr pos="2:6" pos1="2:7">
        <dsgn pos="2:6">
          <node text="a" pos="2:7"/>
        </dsgn>
      </expr>
      <thenstmt pos="2:13">
        <assignstmt pos="2:13">
          <dsgn pos="2:13">
            <node text="b" pos="2:14"/>
          </dsgn>
          <expr pos="2:18" pos1="2:19">
            <number text="1" pos="2:19"/>
          </expr>
        </assignstmt>
      </thenstmt>
      <elsestmt pos="2:25">
        <assignstmt pos="2:25">
          <dsgn pos="2:25">
            <node text="b" pos="2:26"/>
          </dsgn>
          <expr pos="2:30" pos1="2:31">
            <number text="2" pos="2:31"/>
          </expr>
        </assignstmt>
      </elsestmt>
    </ifstmt>
    <casestmt pos="3:3">
      <expr pos="3:8" pos1="3:9">
        <dsgn pos="3:8">
          <node text="x" pos="3:9"/>
        </dsgn>
      </expr>
      <caseselector pos="4:5">
        <set pos="4:5">
          <expr pos="4:5" pos1="4:6">
            <number text="1" pos="4:6"/>
          </expr>
          <expr pos="4:8" pos1="4:9">
            <number text="2" pos="4:9"/>
          </expr>
        </set>
        <assignstmt pos="4:11">
          <dsgn pos="4:11">
            <node text="y" pos="4:12"/>
          </dsgn>
          <expr pos="4:16" pos1="4:17">
            <number text="1" pos="4:17"/>
          </expr>
        </assignstmt>
      </caseselector>
      <caseselector pos="5:5">
        <set pos="5:5">
          <expr pos="5:5" pos1="5:6">
            <number text="3" pos="5:6"/>
          </expr>
          <range text="." pos="5:7"/>
          <expr pos="5:8" pos1="5:9">
            <number text="5" pos="5:9"/>
          </expr>
        </set>
        <assignstmt pos="5:11">
          <dsgn pos="5:11">
            <node text="y" pos="5:12"/>
          </dsgn>
          <expr pos="5:16" pos1="5:17">
            <number text="2" pos="5:17"/>
          </expr>
        </assignstmt>
      </caseselector>
      <assignstmt pos="7:5">
        <dsgn pos="7:5">
          <node text="y" pos="7:6"/>
        </dsgn>
        <expr pos="7:10" pos1="7:11">
          <number text="3" pos="7:11"/>
        </expr>
      </assignstmt>
    </casestmt>
    <repeatstmt pos="9:3">
      <assignstmt pos="9:10">
        <dsgn pos="9:10">
          <node text="i" pos="9:11"/>
        </dsgn>
        <expr pos="9:15" pos1="9:20">
          <dsgn pos="9:15">
            <node text="i" pos="9:16"/>
          </dsgn>
          <op text="+" pos="9:18"/>
          <number text="1" pos="9:20"/>
        </expr>
      </assignstmt>
      <expr pos="9:27" pos1="9:33">
        <dsgn pos="9:27">
          <node text="i" pos="9:28"/>
        </dsgn>
        <op text="&#62;" pos="9:30"/>
        <number text="10" pos="9:33"/>
      </expr>
    </repeatstmt>
    <whilestmt pos="10:3">
      <expr pos="10:9" pos1="10:14">
        <dsgn pos="10:9">
          <node text="i" pos="10:10"/>
        </dsgn>
        <op text="&#62;" pos="10:12"/>
        <number text="0" pos="10:14"/>
      </expr>
      <assignstmt pos="10:18">
        <dsgn pos="10:18">
          <node text="i" pos="10:19"/>
        </dsgn>
        <expr pos="10:23" pos1="10:28">
          <dsgn pos="10:23">
            <node text="i" pos="10:24"/>
          </dsgn>
          <op text="-" pos="10:26"/>
          <number text="1" pos="10:28"/>
        </expr>
      </assignstmt>
    </whilestmt>
    <forstmt pos="11:3">
      <ident text="i" pos="11:8"/>
      <expr pos="11:12" pos1="11:13">
        <number text="1" pos="11:13"/>
      </expr>
      <expr pos="11:17" pos1="11:19">
        <number text="10" pos="11:19"/>
      </expr>
      <assignstmt pos="11:23">
        <dsgn pos="11:23">
          <node text="s" pos="11:24"/>
        </dsgn>
        <expr pos="11:28" pos1="11:33">
          <dsgn pos="11:28">
            <node text="s" pos="11:29"/>
          </dsgn>
          <op text="+" pos="11:31"/>
          <dsgn pos="11:32">
            <node text="i" pos="11:33"/>
          </dsgn>
        </expr>
      </assignstmt>
    </forstmt>
    <forstmt pos="12:3">
      <ident text="i" pos="12:8"/>
      <expr pos="12:12" pos1="12:14">
        <number text="10" pos="12:14"/>
      </expr>
      <downto text="downto" pos="12:21"/>
      <expr pos="12:22" pos1="12:23">
        <number text="1" pos="12:23"/>
      </expr>
    </forstmt>
    <trystmt pos="13:3">
      <assignstmt pos="13:7">
        <dsgn pos="13:7">
          <node text="x" pos="13:8"/>
        </dsgn>
        <expr pos="13:12" pos1="13:13">
          <number text="1" pos="13:13"/>
        </expr>
      </assignstmt>
      <finallystmt pos="13:23">
        <assignstmt pos="13:23">
          <dsgn pos="13:23">
            <node text="x" pos="13:24"/>
          </dsgn>
          <expr pos="13:28" pos1="13:29">
            <number text="2" pos="13:29"/>
          </expr>
        </assignstmt>
      </finallystmt>
    </trystmt>
    <trystmt pos="14:3">
      <assignstmt pos="14:7">
        <dsgn pos="14:7">
          <node text="x" pos="14:8"/>
        </dsgn>
        <expr pos="14:12" pos1="14:13">
          <number text="1" pos="14:13"/>
        </expr>
      </assignstmt>
      <exceptstmt pos="14:22">
        <assignstmt pos="14:22">
          <dsgn pos="14:22">
            <node text="x" pos="14:23"/>
          </dsgn>
          <expr pos="14:27" pos1="14:28">
            <number text="3" pos="14:28"/>
          </expr>
        </assignstmt>
      </exceptstmt>
    </trystmt>
    <with pos="15:3">
      <dsgn pos="15:8">
        <node text="a" pos="15:9"/>
      </dsgn>
      <dsgn pos="15:11">
        <node text="b" pos="15:12"/>
        <node text="c" pos="15:14"/>
      </dsgn>
      <assignstmt pos="15:18">
        <dsgn pos="15:18">
          <node text="d" pos="15:19"/>
        </dsgn>
        <expr pos="15:23" pos1="15:24">
          <number text="1" pos="15:24"/>
        </expr>
      </assignstmt>
    </with>
  </compoundstmt>
  <types/>
</program>
