dim a[6]
dim i, j, k, n as integer
function Depth(n)
  dim mine = n * 10
  if n > 0 then Depth(n - 1)
  return mine
end function
sub Bump(byref x, by)
  x = x + by
  by = 0
end sub
sub Count(n, byref total)
  if n = 0 then exit
  total = total + n
  Count(n - 1, total)
end sub
function Fib(n)
  if n < 2 then
    return n
  end if
  return Fib(n - 1) + Fib(n - 2)
end function
function Join(a, b)
  return a & "-" & b
end function
Print(Depth(3))
k = 5 : j = 7
Bump(k, j)
Print(k) : Print(j)
n = 0 : Count(4, n) : Print(n)
Print(Fib(15))
a[0] = 5 : a[1] = 3 : a[2] = 9 : a[3] = 1 : a[4] = 7 : a[5] = 2
for i = 0 to 4
  for j = 0 to 4 - i
    if a[j] > a[j + 1] then k = a[j] : a[j] = a[j + 1] : a[j + 1] = k
  next
next
for i = 0 to 5
  Print(a[i])
next
Print(Join("x", Join("y", "z")))
i = 10
while true
  i = i - 1
  if i < 3 then break
wend
Print(i)
