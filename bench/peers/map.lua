local keys = 10000
local m, count = {}, 0
for i = 0, keys - 1 do m["key" .. i] = i count = count + 1 end
local s = 0
for i = 0, keys - 1 do s = s + m["key" .. i] end
print(count .. " " .. s)
