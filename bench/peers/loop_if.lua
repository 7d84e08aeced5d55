local s = 0
local a = 7
for i = 0, 10000000 - 1 do if a > 0 then s = s + i % a end end
print(s)
