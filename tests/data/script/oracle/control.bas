function Fact(n)
  if n <= 1 then
    return 1
  else
    return n * Fact(n - 1)
  end if
end function
sub Twice(byref x)
  x = x * 2
end sub
dim i, j, s as integer
dim t as string
dim f as decimal
s = 0
for i = 1 to 0
  s = s + 1
next
Print(s)
for i = 5 to 5 step -1
  Print(i)
next
j = 3
for i = 1 to j
  j = 10 : s += 1
next
Print(s)
i = 0
while i < 10
  i = i + 1
  if i mod 2 = 0 then continue
  if i > 7 then break
  Print(i)
wend
do
  i = i - 3
loop until i < 0
Print(i)
select case i
case 1:
  Print("one")
case -3..-1:
  Print("neg")
case else:
  Print("other")
end select
t = "ab" : t = t & "c" : t[2] = "X" : Print(t) : Print(t[3])
Print(Fact(10))
j = 21 : Twice(j) : Print(j)
try
  Print("body")
finally
  Print("finally")
end try
f = 7 / 2 : Print(f)
Print(1 + 2 * 3) : Print((1 + 2) * 3) : Print(10 - 4 - 3) : Print(not (1 = 2))
Print(3 in [1, 2..4]) : Print(5 in [1, 2..4])
