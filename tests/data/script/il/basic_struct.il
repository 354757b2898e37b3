<?xml version="1.0"?>
<program>
  <compoundstmt pos="1:1">
    <ifstmt pos="1:1">
      <expr pos="1:4" pos1="1:5">
        <dsgn pos="1:4">
          <node text="a" pos="1:5"/>
        </dsgn>
      </expr>
      <thenstmt pos="1:11">
        <assignstmt pos="1:11">
          <dsgn pos="1:11">
            <node text="b" pos="1:12"/>
          </dsgn>
          <expr pos="1:15" pos1="1:16">
            <number text="1" pos="1:16"/>
          </expr>
        </assignstmt>
      </thenstmt>
    </ifstmt>
    <ifstmt pos="2:1">
      <expr pos="2:4" pos1="2:5">
        <dsgn pos="2:4">
          <node text="a" pos="2:5"/>
        </dsgn>
      </expr>
      <thenstmt pos="3:3">
        <compoundstmt pos="3:3">
          <assignstmt pos="3:3">
            <dsgn pos="3:3">
              <node text="b" pos="3:4"/>
            </dsgn>
            <expr pos="3:7" pos1="3:8">
              <number text="1" pos="3:8"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </thenstmt>
      <elsestmt pos="4:1">
        <ifstmt pos="4:1">
          <expr pos="4:8" pos1="4:9">
            <dsgn pos="4:8">
              <node text="c" pos="4:9"/>
            </dsgn>
          </expr>
          <thenstmt pos="5:3">
            <compoundstmt pos="5:3">
              <assignstmt pos="5:3">
                <dsgn pos="5:3">
                  <node text="b" pos="5:4"/>
                </dsgn>
                <expr pos="5:7" pos1="5:8">
                  <number text="2" pos="5:8"/>
                </expr>
              </assignstmt>
            </compoundstmt>
          </thenstmt>
          <elsestmt pos="6:1">
            <compoundstmt pos="7:3">
              <assignstmt pos="7:3">
                <dsgn pos="7:3">
                  <node text="b" pos="7:4"/>
                </dsgn>
                <expr pos="7:7" pos1="7:8">
                  <number text="3" pos="7:8"/>
                </expr>
              </assignstmt>
            </compoundstmt>
          </elsestmt>
        </ifstmt>
      </elsestmt>
    </ifstmt>
    <casestmt pos="9:1">
      <expr pos="9:13" pos1="9:14">
        <dsgn pos="9:13">
          <node text="x" pos="9:14"/>
        </dsgn>
      </expr>
      <caseselector pos="10:1">
        <set pos="10:6">
          <expr pos="10:6" pos1="10:7">
            <number text="1" pos="10:7"/>
          </expr>
          <expr pos="10:9" pos1="10:10">
            <number text="2" pos="10:10"/>
          </expr>
        </set>
        <compoundstmt pos="10:11">
          <assignstmt pos="11:3">
            <dsgn pos="11:3">
              <node text="y" pos="11:4"/>
            </dsgn>
            <expr pos="11:7" pos1="11:8">
              <number text="1" pos="11:8"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </caseselector>
      <compoundstmt pos="12:11">
        <assignstmt pos="13:3">
          <dsgn pos="13:3">
            <node text="y" pos="13:4"/>
          </dsgn>
          <expr pos="13:7" pos1="13:8">
            <number text="3" pos="13:8"/>
          </expr>
        </assignstmt>
      </compoundstmt>
    </casestmt>
    <repeatstmt pos="15:1">
      <compoundstmt pos="15:3">
        <assignstmt pos="16:3">
          <dsgn pos="16:3">
            <node text="i" pos="16:4"/>
          </dsgn>
          <expr pos="16:7" pos1="16:12">
            <dsgn pos="16:7">
              <node text="i" pos="16:8"/>
            </dsgn>
            <op text="+" pos="16:10"/>
            <number text="1" pos="16:12"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <expr pos="17:12" pos1="17:18">
        <dsgn pos="17:12">
          <node text="i" pos="17:13"/>
        </dsgn>
        <op text="&#62;" pos="17:15"/>
        <number text="10" pos="17:18"/>
      </expr>
    </repeatstmt>
    <repeatstmt pos="18:1">
      <compoundstmt pos="18:3">
        <assignstmt pos="19:3">
          <dsgn pos="19:3">
            <node text="i" pos="19:4"/>
          </dsgn>
          <expr pos="19:7" pos1="19:12">
            <dsgn pos="19:7">
              <node text="i" pos="19:8"/>
            </dsgn>
            <op text="-" pos="19:10"/>
            <number text="1" pos="19:12"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <expr pos="20:12" pos1="20:17">
        <dsgn pos="20:12">
          <node text="i" pos="20:13"/>
        </dsgn>
        <op text="&#62;" pos="20:15"/>
        <number text="0" pos="20:17"/>
      </expr>
      <inverse text="" pos="20:17"/>
    </repeatstmt>
    <whilestmt pos="21:1">
      <expr pos="21:7" pos1="21:12">
        <dsgn pos="21:7">
          <node text="i" pos="21:8"/>
        </dsgn>
        <op text="&#60;" pos="21:10"/>
        <number text="5" pos="21:12"/>
      </expr>
      <compoundstmt pos="21:12">
        <assignstmt pos="22:3">
          <dsgn pos="22:3">
            <node text="i" pos="22:4"/>
          </dsgn>
          <expr pos="22:7" pos1="22:12">
            <dsgn pos="22:7">
              <node text="i" pos="22:8"/>
            </dsgn>
            <op text="+" pos="22:10"/>
            <number text="1" pos="22:12"/>
          </expr>
        </assignstmt>
        <continue pos="22:15"/>
      </compoundstmt>
    </whilestmt>
    <vbforstmt pos="24:1">
      <ident text="i" pos="24:6"/>
      <expr pos="24:9" pos1="24:10">
        <number text="1" pos="24:10"/>
      </expr>
      <expr pos="24:14" pos1="24:16">
        <number text="10" pos="24:16"/>
      </expr>
      <expr pos="24:22" pos1="24:23">
        <number text="2" pos="24:23"/>
      </expr>
      <compoundstmt pos="25:3">
        <assignstmt pos="25:3">
          <dsgn pos="25:3">
            <node text="s" pos="25:4"/>
          </dsgn>
          <expr pos="25:7" pos1="25:12">
            <dsgn pos="25:7">
              <node text="s" pos="25:8"/>
            </dsgn>
            <op text="+" pos="25:10"/>
            <dsgn pos="25:11">
              <node text="i" pos="25:12"/>
            </dsgn>
          </expr>
        </assignstmt>
        <break pos="25:15"/>
      </compoundstmt>
    </vbforstmt>
    <trystmt pos="27:1">
      <compoundstmt pos="27:4">
        <assignstmt pos="28:3">
          <dsgn pos="28:3">
            <node text="x" pos="28:4"/>
          </dsgn>
          <expr pos="28:7" pos1="28:8">
            <number text="1" pos="28:8"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <finallystmt pos="29:8">
        <compoundstmt pos="29:8">
          <assignstmt pos="30:3">
            <dsgn pos="30:3">
              <node text="x" pos="30:4"/>
            </dsgn>
            <expr pos="30:7" pos1="30:8">
              <number text="2" pos="30:8"/>
            </expr>
          </assignstmt>
        </compoundstmt>
      </finallystmt>
    </trystmt>
    <trystmt pos="32:1">
      <compoundstmt pos="32:4">
        <assignstmt pos="33:3">
          <dsgn pos="33:3">
            <node text="x" pos="33:4"/>
          </dsgn>
          <expr pos="33:7" pos1="33:8">
            <number text="1" pos="33:8"/>
          </expr>
        </assignstmt>
      </compoundstmt>
      <exceptstmt pos="34:6">
        <compoundstmt pos="34:6">
          <exit pos="35:3"/>
        </compoundstmt>
      </exceptstmt>
    </trystmt>
    <with pos="37:1">
      <dsgn pos="37:6">
        <node text="Obj" pos="37:9"/>
      </dsgn>
      <compoundstmt pos="38:3">
        <assignstmt pos="38:3">
          <dsgn pos="38:3">
            <node text="Name" pos="38:7"/>
          </dsgn>
          <expr pos="38:10" pos1="38:13">
            <string text="'n'" pos="38:13"/>
          </expr>
        </assignstmt>
      </compoundstmt>
    </with>
  </compoundstmt>
  <types>
    <decimal type="extended"/>
  </types>
</program>
